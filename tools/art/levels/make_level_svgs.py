#!/usr/bin/env python3
"""Writes the level pieces' SVG sources (ground, slope, bridge, low beam, scenery) for the
three levels from one drawing and three palettes: level 0 spring meadow,
level 1 deep autumn forest, level 2 sunset hills. Edit a palette or a drawing
here, run this, then tools/art/build_world.sh."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

PALETTES = {
    0: dict(grass_hi="#a6ea6c", grass="#6cc944", grass_line="#2a6418", dirt_hi="#d99a5b", dirt="#b5703a",
            dirt_lo="#7d4a22", dirt_line="#5e3a1a", speck="#8f5a2e", wood="#b98650", wood_line="#5e3a1a",
            rope="#e6cf9a", tuft="#86dc58"),
    1: dict(grass_hi="#7cc24e", grass="#4f9a33", grass_line="#1f4a12", dirt_hi="#9a6a45", dirt="#74472a",
            dirt_lo="#4a2a16", dirt_line="#2e1a0c", speck="#5a3520", wood="#9a6a3a", wood_line="#3e2410",
            rope="#cdb585", tuft="#e08a2a"),
    2: dict(grass_hi="#c5d66a", grass="#8fae48", grass_line="#3e4f1c", dirt_hi="#c8775a", dirt="#a0523e",
            dirt_lo="#6a2e2a", dirt_line="#44191c", speck="#7e3a34", wood="#c08a5a", wood_line="#5a2e12",
            rope="#f0d6a8", tuft="#f0a8c0"),
}

RUN, DROP, TOP = 406, 216, 40  # a 28-degree wedge: 2 units down over 3.76 across, tufts above


def svg(w, h, body, note):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  <!-- {note} -->\n{body}</svg>\n')


def tufts(p, y, xs):
    return "".join(f'    <path d="M{x - 8} {y + 6} Q{x - 6} {y - 10} {x - 1} {y - 16} Q{x} {y - 6} {x + 3} {y + 2} '
                   f'Q{x + 6} {y - 12} {x + 11} {y - 14} Q{x + 8} {y - 2} {x + 10} {y + 6} Z"/>\n' for x in xs)


def ground_top(p):
    # 4 units wide, seamless: every wave has a period that divides 432.
    wave = " ".join(f"Q{x + 27} {78 if (x // 54) % 2 else 66} {x + 54} 60" for x in range(0, 432, 54))
    body = (f'  <path d="M0 24 H432 V60 {wave.replace("Q", "Q", 1)} Z" fill="{p["grass"]}"/>\n'
            .replace(f"V60 {wave}", "V60 " + " ".join(
                f"Q{432 - x - 27} {78 if (x // 54) % 2 else 66} {432 - x - 54} 60" for x in range(0, 432, 54))))
    body += f'  <path d="M0 24 H432" stroke="{p["grass_line"]}" stroke-width="6"/>\n'
    body += f'  <rect x="0" y="27" width="432" height="10" fill="{p["grass_hi"]}"/>\n'
    body += f'  <g fill="{p["grass"]}" stroke="{p["grass_line"]}" stroke-width="3" stroke-linejoin="round">\n'
    body += tufts(p, 24, (40, 150, 262, 370)) + "  </g>\n"
    body += f'  <g fill="{p["speck"]}" opacity="0.7">\n'
    body += "".join(f'    <ellipse cx="{x}" cy="{y}" rx="{r}" ry="{r * 0.7:.1f}"/>\n'
                    for x, y, r in ((60, 104, 7), (130, 126, 5), (214, 96, 6), (300, 118, 8), (388, 100, 5)))
    body += "  </g>\n"
    return svg(432, 140, body, "Ground surface, 4 units wide, tiling left to right; the surface line is at y=24.")


def ground_fill(p):
    # One flat colour: pieces at different heights meet side by side without a seam.
    body = f'  <rect width="64" height="864" fill="{p["dirt"]}"/>\n'
    return svg(64, 864, body, "Ground body under the surface, 8 units deep; stretched sideways, one colour so pieces join.")


def rocks(p):
    body = f'  <g fill="{p["dirt_lo"]}" stroke="{p["dirt_line"]}" stroke-width="3" opacity="0.85">\n'
    for cx, cy, rx, ry in ((30, 40, 22, 14), (80, 56, 14, 10), (112, 30, 16, 11), (60, 20, 9, 7)):
        body += f'    <ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}"/>\n'
    body += "  </g>\n"
    body += f'  <g fill="{p["dirt_hi"]}" opacity="0.6"><ellipse cx="24" cy="34" rx="8" ry="4"/>' \
            f'<ellipse cx="108" cy="26" rx="6" ry="3"/></g>\n'
    return svg(140, 80, body, "Stones buried in the ground body.")


def ground_edge(p):
    body = (f'  <path d="M0 24 H14 Q34 26 34 50 V864 H0 Z" fill="{p["dirt"]}"/>\n'
            f'  <path d="M0 24 H14 Q34 26 34 50 V864" fill="none" stroke="{p["dirt_line"]}" stroke-width="6"/>\n'
            f'  <path d="M0 20 H16 Q38 20 38 42 Q38 64 20 66 H0 Z" fill="{p["grass"]}"/>\n'
            f'  <path d="M0 22 H16 Q36 22 36 42 Q36 62 20 64 H0" fill="none" stroke="{p["grass_line"]}" '
            f'stroke-width="5"/>\n'
            f'  <path d="M0 30 H14 Q24 30 26 36" fill="none" stroke="{p["grass_hi"]}" stroke-width="6" '
            f'stroke-linecap="round"/>\n')
    return svg(40, 864, body, "Right end of a ground piece (mirrored for the left end): rounded grass lip and cliff line.")


def slope(p):
    # Only the ground body: the grass along the slope is slope_band, laid along it in tiles so it keeps
    # its thickness whatever the slope's height.
    h = DROP + TOP
    body = (f'  <path d="M0 {TOP} L{RUN} {h} H0 Z" fill="{p["dirt"]}"/>\n'
            f'  <g fill="{p["speck"]}" opacity="0.7"><ellipse cx="40" cy="150" rx="8" ry="5"/>'
            f'<ellipse cx="120" cy="220" rx="6" ry="4"/><ellipse cx="60" cy="230" rx="5" ry="3.5"/></g>\n')
    return svg(RUN, h, body, "Downhill wedge body, 28 degrees: surface from (0,40) to (406,256); mirrored for uphill.")


def slope_band(p):
    # 2 units of grass edge, surface line at y=20, laid rotated along a slope.
    wave = " ".join(f"Q{216 - x - 27} {66 if (x // 54) % 2 else 58} {216 - x - 54} 52" for x in range(0, 216, 54))
    body = (f'  <path d="M0 20 H216 V52 {wave} Z" fill="{p["grass"]}"/>\n'
            f'  <path d="M0 20 H216" stroke="{p["grass_line"]}" stroke-width="6"/>\n'
            f'  <rect x="0" y="23" width="216" height="10" fill="{p["grass_hi"]}"/>\n'
            f'  <g fill="{p["grass"]}" stroke="{p["grass_line"]}" stroke-width="3" stroke-linejoin="round">\n'
            + tufts(p, 20, (60, 170)) + "  </g>\n")
    return svg(216, 72, body, "Grass along a slope, 2 units a tile; the surface line is at y=20.")


def bridge(p):
    body = (f'  <path d="M0 34 Q108 78 216 34" fill="none" stroke="{p["rope"]}" stroke-width="5"/>\n'
            f'  <path d="M0 34 Q108 78 216 34" fill="none" stroke="{p["wood_line"]}" stroke-width="1.5" opacity="0.6"/>\n'
            f'  <rect x="0" y="14" width="216" height="10" fill="{p["wood_line"]}"/>\n'
            f'  <g fill="{p["wood"]}" stroke="{p["wood_line"]}" stroke-width="4" stroke-linejoin="round">\n'
            + "".join(f'    <rect x="{x + 2}" y="{4 if i % 2 else 2}" width="32" height="26" rx="4"/>\n'
                      for i, x in enumerate(range(0, 216, 36)))
            + "  </g>\n"
            + f'  <g fill="{p["wood_line"]}">' + "".join(f'<circle cx="{x + 18}" cy="14" r="2.5"/>'
                                                       for x in range(0, 216, 36)) + "</g>\n")
    return svg(216, 90, body, "Plank bridge, 2 units a tile; the walking surface is the top of the planks at y=2.")


def bridge_post(p):
    body = (f'  <rect x="12" y="4" width="26" height="170" rx="8" fill="{p["wood"]}" stroke="{p["wood_line"]}" '
            f'stroke-width="5"/>\n'
            f'  <path d="M14 30 H36 M14 44 H36" stroke="{p["rope"]}" stroke-width="6"/>\n'
            f'  <circle cx="25" cy="10" r="8" fill="{p["wood"]}" stroke="{p["wood_line"]}" stroke-width="4"/>\n')
    return svg(50, 180, body, "Bridge post at each end of a bridge, planted in the ground.")


# The low beam over a stretch of path: its underside is the line the bunny's head stops at, so it is
# drawn flat there; leaves (meadow, forest) or grass (hills) grow on its top.
BEAM_H, BEAM_TOP = 54, 18  # px: the timber, and the growth above it


def roof(p):
    under = BEAM_TOP + BEAM_H
    body = (f'  <rect x="0" y="{BEAM_TOP}" width="216" height="{BEAM_H}" fill="{p["wood"]}"/>\n'
            f'  <path d="M0 {BEAM_TOP + 2} H216 M0 {under - 2} H216" stroke="{p["wood_line"]}" stroke-width="5"/>\n'
            f'  <path d="M0 {under - 10} H216" stroke="{p["wood_line"]}" stroke-width="2" opacity="0.35"/>\n'
            f'  <g fill="none" stroke="{p["wood_line"]}" stroke-width="3" stroke-linecap="round" opacity="0.55">'
            + "".join(f'<path d="M{x} {BEAM_TOP + 16 + (i % 2) * 10} Q{x + 24} {BEAM_TOP + 10 + (i % 2) * 10} {x + 50} '
                      f'{BEAM_TOP + 18 + (i % 2) * 10}"/>' for i, x in enumerate((10, 80, 150)))
            + "</g>\n"
            + f'  <g fill="{p["wood_line"]}" opacity="0.8">' + "".join(
                f'<circle cx="{x}" cy="{BEAM_TOP + BEAM_H // 2}" r="3"/>' for x in (54, 162)) + "</g>\n"
            + f'  <g fill="{p["grass"]}" stroke="{p["grass_line"]}" stroke-width="3" stroke-linejoin="round">\n'
            + tufts(p, BEAM_TOP + 2, (20, 74, 128, 182)) + "  </g>\n"
            + f'  <g fill="{p["tuft"]}" stroke="{p["grass_line"]}" stroke-width="2">' + "".join(
                f'<ellipse cx="{x}" cy="{BEAM_TOP - 2}" rx="7" ry="4"/>' for x in (48, 150)) + "</g>\n")
    return svg(216, under + 4, body, f"Low beam over the path, 2 units a tile; its underside is at y={under}.")


def roof_post(p):
    # 3.25 units from the ground to the beam's underside, and a little into the beam.
    h = 351 + 30
    body = (f'  <rect x="10" y="4" width="30" height="{h - 8}" rx="8" fill="{p["wood"]}" stroke="{p["wood_line"]}" '
            f'stroke-width="5"/>\n'
            f'  <path d="M12 {h - 60} H38 M12 {h - 46} H38" stroke="{p["rope"]}" stroke-width="6"/>\n'
            f'  <path d="M25 30 V{h - 80}" stroke="{p["wood_line"]}" stroke-width="2" opacity="0.4"/>\n')
    return svg(50, h, body, "Post under each end of a low beam, behind the path; the ground line is 12 px above its foot.")


def deco_a(level, p):
    if level == 0:  # a clump of daisies and a pink bloom
        body = ""
        for cx, cy, col, ctr in ((28, 46, "#ffffff", "#ffd93b"), (64, 36, "#ff8fb8", "#fff3b0"),
                                 (92, 50, "#ffffff", "#ffd93b")):
            body += f'  <path d="M{cx} {cy + 6} V78" stroke="{p["grass_line"]}" stroke-width="5"/>\n'
            body += f'  <g fill="{col}" stroke="#b0b0b0" stroke-width="1.5">' + "".join(
                f'<circle cx="{cx + dx}" cy="{cy + dy}" r="8"/>' for dx, dy in ((0, -9), (9, -3), (6, 8), (-6, 8), (-9, -3))
            ) + f'</g><circle cx="{cx}" cy="{cy}" r="6" fill="{ctr}"/>\n'
        body += f'  <g fill="{p["grass"]}" stroke="{p["grass_line"]}" stroke-width="3">' + tufts(p, 76, (20, 58, 100)) + "</g>\n"
        return svg(120, 84, body, "Meadow flowers.")
    if level == 1:  # red-capped mushrooms
        body = ""
        for cx, s in ((36, 1.0), (82, 0.75)):
            body += (f'  <g transform="translate({cx} 80) scale({s})">'
                     f'<rect x="-9" y="-34" width="18" height="34" rx="6" fill="#fff3d6" stroke="#5e3a1a" stroke-width="4"/>'
                     f'<path d="M-34 -30 Q-34 -66 0 -66 Q34 -66 34 -30 Z" fill="#e0493c" stroke="#6e1a12" stroke-width="5"/>'
                     f'<circle cx="-14" cy="-46" r="6" fill="#ffffff"/><circle cx="10" cy="-54" r="5" fill="#ffffff"/>'
                     f'<circle cx="20" cy="-38" r="4" fill="#ffffff"/></g>\n')
        body += f'  <g fill="{p["tuft"]}" stroke="#7a3a0c" stroke-width="2">' \
                f'<ellipse cx="60" cy="80" rx="10" ry="4"/><ellipse cx="104" cy="78" rx="8" ry="3"/></g>\n'
        return svg(120, 84, body, "Forest mushrooms and fallen leaves.")
    body = ""
    for x, hgt in ((24, 60), (48, 72), (72, 56), (96, 66)):
        body += f'  <path d="M{x} 82 Q{x - 2} {82 - hgt // 2} {x + 4} {82 - hgt}" fill="none" stroke="{p["grass_line"]}" stroke-width="4"/>\n'
        body += f'  <g fill="#b08ae0" stroke="#5a3a8a" stroke-width="2">' + "".join(
            f'<ellipse cx="{x + 3 + (i % 2) * 3 - 1}" cy="{82 - hgt + 6 + i * 7}" rx="5" ry="4"/>' for i in range(4)) + "</g>\n"
    return svg(120, 84, body, "Lavender on the sunset hills.")


def deco_b(level, p):
    if level == 0:  # round tree
        body = (f'  <rect x="96" y="120" width="24" height="100" rx="8" fill="#8a5a2b" stroke="#5e3a1a" stroke-width="6"/>\n'
                f'  <g fill="{p["grass"]}" stroke="{p["grass_line"]}" stroke-width="14">'
                f'<circle cx="108" cy="86" r="62"/><circle cx="60" cy="110" r="36"/><circle cx="156" cy="110" r="36"/></g>\n'
                f'  <g fill="{p["grass"]}"><circle cx="108" cy="86" r="62"/><circle cx="60" cy="110" r="36"/>'
                f'<circle cx="156" cy="110" r="36"/></g>\n'
                f'  <circle cx="88" cy="64" r="20" fill="{p["grass_hi"]}"/>\n'
                f'  <g fill="#ff5a4a" stroke="#8f1f14" stroke-width="2"><circle cx="132" cy="96" r="7"/>'
                f'<circle cx="74" cy="118" r="7"/><circle cx="116" cy="128" r="6"/></g>\n')
        return svg(216, 224, body, "A round apple tree behind the path.")
    if level == 1:  # pine
        body = (f'  <rect x="96" y="250" width="24" height="70" rx="6" fill="#6e4526" stroke="#3e2410" stroke-width="6"/>\n'
                f'  <g fill="#2f6a2a" stroke="#143312" stroke-width="6" stroke-linejoin="round">'
                f'<path d="M108 10 L160 110 H56 Z"/><path d="M108 70 L184 190 H32 Z"/><path d="M108 140 L206 264 H10 Z"/></g>\n'
                f'  <g fill="#e08a2a" stroke="#7a3a0c" stroke-width="2"><circle cx="80" cy="230" r="6"/>'
                f'<circle cx="140" cy="170" r="5"/><circle cx="120" cy="90" r="5"/></g>\n')
        return svg(216, 324, body, "A pine of the deep forest with autumn-orange cones.")
    body = (f'  <path d="M40 220 L78 220 Q70 160 66 120 L56 60 Q72 104 90 150 Q110 100 150 80 Q104 130 96 220 H140 Z" '
            f'fill="#5a2e3a" stroke="#2e1420" stroke-width="5" stroke-linejoin="round"/>\n'
            f'  <g fill="#f07a4a" stroke="#7a2a1a" stroke-width="10"><circle cx="60" cy="66" r="34"/>'
            f'<circle cx="150" cy="76" r="40"/><circle cx="104" cy="52" r="30"/></g>\n'
            f'  <g fill="#f07a4a"><circle cx="60" cy="66" r="34"/><circle cx="150" cy="76" r="40"/><circle cx="104" cy="52" r="30"/></g>\n'
            f'  <g fill="#ffc07a"><circle cx="50" cy="54" r="12"/><circle cx="140" cy="62" r="14"/></g>\n')
    return svg(216, 224, body, "A wind-bent tree glowing in the sunset.")


def main():
    for level, p in PALETTES.items():
        files = {
            f"ground_top{level}": ground_top(p), f"ground_fill{level}": ground_fill(p),
            f"ground_edge{level}": ground_edge(p), f"slope{level}": slope(p), f"slope_band{level}": slope_band(p), f"bridge{level}": bridge(p),
            f"bridge_post{level}": bridge_post(p), f"rocks{level}": rocks(p), f"deco{level}a": deco_a(level, p), f"deco{level}b": deco_b(level, p),
            f"roof{level}": roof(p), f"roof_post{level}": roof_post(p),
        }
        for name, text in files.items():
            with open(os.path.join(HERE, name + ".svg"), "w") as f:
                f.write(text)


if __name__ == "__main__":
    main()
