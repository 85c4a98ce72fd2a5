#!/usr/bin/python3
"""Colour-vision check of the level palettes: how far a hazard stands apart
from the ground it sits on and the backdrop behind it, for normal sight and
for the three dichromacies (protanopia, deuteranopia, tritanopia).

    cvd_check.py palettes            tables (Markdown): each level's hazard, then
                                     the high-contrast marks, against the ground
    cvd_check.py simulate IN OUT     IN as seen normally (top left) and by each
                                     of the three (protan, deutan, tritan), a
                                     2x2 sheet the size of IN

The simulation applies the standard matrices of Machado, Oliveira and
Fernandes (2009) at full severity to linear RGB. A palette pair is compared
by the median colour of each sprite's opaque pixels: the CIE76 colour
difference (delta E in CIELAB; under about 10 two colours read as one at a
glance) and the luminance contrast ratio (1 to 21; WCAG asks 3 for shapes
that carry meaning). Uses Debian's python3-pil and python3-numpy.
"""
import os
import sys

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SPRITES = os.path.join(ROOT, "assets", "sprites")

MATRICES = {
    "normal": np.eye(3),
    "protan": np.array([[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216],
                        [-0.003882, -0.048116, 1.051998]]),
    "deutan": np.array([[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413],
                        [-0.011820, 0.042940, 0.968881]]),
    "tritan": np.array([[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602],
                        [0.004733, 0.691367, 0.303900]]),
}


def to_linear(c):
    c = np.asarray(c, dtype=np.float64) / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(l):
    l = np.clip(l, 0, 1)
    return np.where(l <= 0.0031308, l * 12.92, 1.055 * l ** (1 / 2.4) - 0.055) * 255.0


def simulate(rgb, kind):
    """sRGB values (..., 3) as seen with `kind` (a key of MATRICES), sRGB back."""
    return to_srgb(to_linear(rgb) @ MATRICES[kind].T)


def luminance(rgb):
    return float(to_linear(rgb) @ np.array([0.2126, 0.7152, 0.0722]))


def lab(rgb):
    xyz = to_linear(rgb) @ np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722],
                                     [0.0193, 0.1192, 0.9505]]).T
    xyz = xyz / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 216 / 24389, np.cbrt(xyz), (24389 / 27 * xyz + 16) / 116)
    return np.array([116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])])


def median_colour(path, rows=None):
    """The median colour of a sprite's opaque pixels (`rows`: a share of its height, top to bottom)."""
    im = np.asarray(Image.open(path).convert("RGBA"), dtype=np.float64)
    if rows:
        h = im.shape[0]
        im = im[int(rows[0] * h):int(rows[1] * h)]
    px = im.reshape(-1, 4)
    px = px[px[:, 3] > 200][:, :3]
    return np.median(px, axis=0)


def compare(a, b):
    """(delta E, contrast ratio) of two sRGB colours."""
    la, lb = luminance(a), luminance(b)
    return float(np.linalg.norm(lab(a) - lab(b))), (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


# With high-contrast hazards on, a hazard and a gap edge are drawn inside a
# black line and under yellow-and-black stripes (HazardMarks): the line and
# the stripes' yellow are what must then stand apart.
MARK_COLOURS = {"black line": np.array([13.0, 13.0, 13.0]), "yellow stripe": np.array([255.0, 210.0, 31.0])}


def palettes():
    for marked in (False, True):
        table(marked)
        print()


def table(marked):
    print("| level | " + ("marks" if marked else "hazard") + " against | " + " | ".join(MATRICES) + " |")
    print("|---|---|" + "---|" * len(MATRICES))
    worst = []
    for level in range(3):
        hazard = median_colour(os.path.join(SPRITES, "props", f"dead{level}.png"))
        against = {
            "ground top": median_colour(os.path.join(SPRITES, "levels", f"ground_top{level}.png")),
            "ground edge": median_colour(os.path.join(SPRITES, "levels", f"ground_edge{level}.png"), (0, 0.3)),
            # The backdrop behind a hazard in a gap: its lower part.
            "backdrop": median_colour(os.path.join(SPRITES, "gameplay", f"bg_level{level}.png"), (0.55, 1.0)),
        }
        for name, colour in against.items():
            cells = []
            for kind in MATRICES:
                if marked:
                    # The better of the two: whichever of line and stripe stands out more.
                    de, ratio = max(compare(simulate(m, kind), simulate(colour, kind)) for m in MARK_COLOURS.values())
                else:
                    de, ratio = compare(simulate(hazard, kind), simulate(colour, kind))
                cells.append(f"ΔE {de:.0f}, {ratio:.1f}:1")
                worst.append((de, level, name, kind))
            print(f"| {level} | {name} | " + " | ".join(cells) + " |")
    de, level, name, kind = min(worst)
    print(f"\nClosest: level {level}, {'marks' if marked else 'hazard'} against {name}, {kind}: ΔE {de:.0f}")


def simulate_file(src, dst):
    im = Image.open(src).convert("RGB")
    # Four views at half size: the sheet is as big as the shot.
    im = im.resize((im.width // 2, im.height // 2), Image.LANCZOS)
    rgb = np.asarray(im, dtype=np.float64)
    w, h = im.size
    out = Image.new("RGB", (w * 2, h * 2))
    for i, kind in enumerate(MATRICES):
        seen = Image.fromarray(np.uint8(np.round(simulate(rgb, kind))))
        out.paste(seen, ((i % 2) * w, (i // 2) * h))
    out.save(dst)


def main(argv):
    if len(argv) >= 1 and argv[0] == "palettes":
        palettes()
        return 0
    if len(argv) == 3 and argv[0] == "simulate":
        simulate_file(argv[1], argv[2])
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
