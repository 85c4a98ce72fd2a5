#!/usr/bin/env python3
"""Writes the bunny SVG sources: five skins x five body parts, plus one
whole-bunny portrait per skin for the shop.

Every part is drawn in one shared frame (pixels at 108 per world unit, y down,
the character's origin at FRAME_ORIGIN) and then cropped to its own canvas, so
the parts line up when the scene places each child at its pivot. The pivots
(hip, shoulder, torso centre) are written next to the PNGs as .sprite.json by
build.sh from PARTS below.

Run: python3 tools/art/bunny/make_svgs.py   (build.sh does it first)
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The character's origin in the shared drawing frame (px); feet end 62 px below it.
OX, OY = 80, 170

SKINS = [
    # name, fur light, fur dark, outline, inner ear, belly, accessory
    dict(name="Snowy", fur0="#ffffff", fur1="#e6dccd", line="#5e4636", ear="#ffb3c4", belly="#fffaf2", acc="scarf"),
    dict(name="Cocoa", fur0="#d9a06b", fur1="#9c6233", line="#4a2a14", ear="#f5b7a0", belly="#f3d8b8", acc="bandana"),
    dict(name="Pebble", fur0="#d5d9df", fur1="#8e95a0", line="#343a44", ear="#f2b6c8", belly="#eef0f3", acc="shades"),
    dict(name="Sunny", fur0="#ffe995", fur1="#eab22a", line="#6b4a00", ear="#ffb98a", belly="#fff6cf", acc="crown"),
    dict(name="Candy", fur0="#ffd3e6", fur1="#ff8fbd", line="#8a2d55", ear="#ffffff", belly="#fff0f6", acc="rainbow"),
]

# The hips and shoulders (where limbs turn), in the shared frame.
HIP_L = (OX - 8, OY + 16)
HIP_R = (OX + 6, OY + 16)
SHOULDER_L = (OX + 12, OY - 6)
SHOULDER_R = (OX + 22, OY - 4)
PARTS = {}
# part: (crop x, y, w, h in the shared frame, pivot point in the shared frame)
PARTS["body"] = ((0, 0, 170, 218), (OX, OY))
PARTS["leftLeg"] = ((HIP_L[0] - 24, HIP_L[1] - 14, 60, 78), HIP_L)
PARTS["rightLeg"] = ((HIP_R[0] - 24, HIP_R[1] - 14, 60, 78), HIP_R)
PARTS["leftHand"] = ((SHOULDER_L[0] - 16, SHOULDER_L[1] - 12, 40, 52), SHOULDER_L)
PARTS["rightHand"] = ((SHOULDER_R[0] - 16, SHOULDER_R[1] - 12, 40, 52), SHOULDER_R)


def grad(gid, s):
    return (f'<radialGradient id="{gid}" cx="0.38" cy="0.3" r="0.8">'
            f'<stop offset="0" stop-color="{s["fur0"]}"/><stop offset="1" stop-color="{s["fur1"]}"/>'
            f'</radialGradient>')


def rainbow_defs():
    cols = ["#ff5a5a", "#ffa23a", "#ffe14a", "#5fd35a", "#4aa8ff", "#a46bff"]
    stops = "".join(f'<stop offset="{i / 5:.2f}" stop-color="{c}"/>' for i, c in enumerate(cols))
    return f'<linearGradient id="rb" x1="0" y1="0" x2="1" y2="0.25">{stops}</linearGradient>'


def leg(s, hip, fur):
    x, y = hip
    # Thigh down to a long foot pointing forward (right): a runner's big feet.
    return (f'<g stroke="{s["line"]}" stroke-width="5" stroke-linejoin="round">'
            f'<path d="M{x - 12} {y - 6} Q{x - 14} {y + 30} {x - 8} {y + 46} L{x + 20} {y + 46} '
            f'Q{x + 30} {y + 46} {x + 30} {y + 40} Q{x + 30} {y + 33} {x + 18} {y + 33} '
            f'Q{x + 12} {y + 20} {x + 12} {y - 6} Z" fill="{fur}"/>'
            f'<path d="M{x + 12} {y + 44} v-6 M{x + 4} {y + 44} v-6" stroke-width="3" fill="none" opacity="0.6"/>'
            f'</g>')


def hand(s, sh, fur):
    x, y = sh
    return (f'<g stroke="{s["line"]}" stroke-width="5" stroke-linejoin="round">'
            f'<path d="M{x - 7} {y - 4} Q{x - 9} {y + 18} {x - 4} {y + 30} Q{x + 3} {y + 38} {x + 9} {y + 30} '
            f'Q{x + 11} {y + 16} {x + 8} {y - 4} Z" fill="{fur}"/>'
            f'</g>')


def accessory_back(s):
    """Pieces drawn behind the head (the cape tail of the scarves)."""
    a = s["acc"]
    if a in ("scarf", "rainbow"):
        fill = "#e8413c" if a == "scarf" else "url(#rb)"
        return (f'<path d="M{OX - 10} {OY - 34} Q{OX - 40} {OY - 30} {OX - 56} {OY - 12} '
                f'L{OX - 46} {OY - 2} Q{OX - 34} {OY - 18} {OX - 8} {OY - 20} Z" fill="{fill}" '
                f'stroke="{s["line"]}" stroke-width="4" stroke-linejoin="round"/>')
    return ""


def accessory_front(s, hx, hy):
    a = s["acc"]
    line = s["line"]
    if a == "scarf" or a == "rainbow":
        fill = "#e8413c" if a == "scarf" else "url(#rb)"
        return (f'<path d="M{OX - 14} {OY - 38} Q{OX + 14} {OY - 26} {OX + 40} {OY - 40} '
                f'L{OX + 42} {OY - 26} Q{OX + 14} {OY - 10} {OX - 14} {OY - 22} Z" fill="{fill}" '
                f'stroke="{line}" stroke-width="4" stroke-linejoin="round"/>'
                + (f'<circle cx="{OX + 10}" cy="{OY - 30}" r="4" fill="#ffffff" opacity="0.8"/>' if a == "rainbow" else
                   f'<path d="M{OX - 4} {OY - 32} l6 6 M{OX + 10} {OY - 30} l6 6 M{OX + 24} {OY - 32} l6 6" '
                   f'stroke="#ffffff" stroke-width="3" opacity="0.7" stroke-linecap="round"/>'))
    if a == "bandana":
        return (f'<path d="M{hx - 34} {hy - 14} Q{hx} {hy - 40} {hx + 34} {hy - 18} L{hx + 32} {hy - 6} '
                f'Q{hx} {hy - 26} {hx - 34} {hy - 2} Z" fill="#2f7fe0" stroke="{line}" stroke-width="4" '
                f'stroke-linejoin="round"/>'
                f'<path d="M{hx - 32} {hy - 8} l-20 -4 l4 14 Z" fill="#2f7fe0" stroke="{line}" stroke-width="4" '
                f'stroke-linejoin="round"/>'
                f'<g fill="#ffffff"><circle cx="{hx - 12}" cy="{hy - 20}" r="3"/><circle cx="{hx + 8}" cy="{hy - 24}" r="3"/>'
                f'<circle cx="{hx + 22}" cy="{hy - 17}" r="2.5"/></g>')
    if a == "shades":
        return (f'<path d="M{hx - 6} {hy - 8} L{hx + 34} {hy - 10}" stroke="#1b1b1f" stroke-width="5"/>'
                f'<path d="M{hx + 2} {hy - 10} h26 q2 14 -12 16 q-14 -2 -14 -16 Z" fill="#1b1b1f" '
                f'stroke="#1b1b1f" stroke-width="3" stroke-linejoin="round"/>'
                f'<path d="M{hx + 8} {hy - 6} l8 0" stroke="#8fd0ff" stroke-width="3" stroke-linecap="round"/>')
    if a == "crown":
        x0, y0 = hx - 22, hy - 36
        return (f'<path d="M{x0} {y0} L{x0 - 2} {y0 - 26} L{x0 + 10} {y0 - 12} L{x0 + 20} {y0 - 32} '
                f'L{x0 + 30} {y0 - 12} L{x0 + 42} {y0 - 26} L{x0 + 40} {y0} Z" fill="#ffd21f" stroke="#8a5a00" '
                f'stroke-width="4" stroke-linejoin="round" transform="rotate(12 {x0 + 20} {y0})"/>'
                f'<circle cx="{x0 + 20}" cy="{y0 - 6}" r="4.5" fill="#e8413c" stroke="#8a5a00" stroke-width="2" '
                f'transform="rotate(12 {x0 + 20} {y0})"/>')
    return ""


def body(s, gid):
    line = s["line"]
    hx, hy = OX + 26, OY - 62  # head centre
    out = []
    out.append(accessory_back(s))
    out.append(f'<g stroke="{line}" stroke-width="6" stroke-linejoin="round">')
    # Ears, swept back by the run.
    for ex, rot, w in ((hx - 16, -30, 15), (hx + 2, -14, 16)):
        out.append(f'<g transform="rotate({rot} {ex} {hy - 26})">'
                   f'<ellipse cx="{ex}" cy="{hy - 62}" rx="{w}" ry="40" fill="url(#{gid})"/>'
                   f'<ellipse cx="{ex}" cy="{hy - 58}" rx="{w - 8}" ry="28" fill="{s["ear"]}" stroke="none"/></g>')
    # Tail, torso, head.
    out.append(f'<circle cx="{OX - 40}" cy="{OY + 6}" r="15" fill="{s["belly"]}"/>')
    out.append(f'<ellipse cx="{OX}" cy="{OY}" rx="42" ry="40" fill="url(#{gid})"/>')
    out.append(f'<circle cx="{hx}" cy="{hy}" r="38" fill="url(#{gid})"/>')
    out.append('</g>')
    out.append(f'<ellipse cx="{OX + 12}" cy="{OY + 10}" rx="22" ry="24" fill="{s["belly"]}" opacity="0.9"/>')
    # Face: eye, cheek, nose, mouth, whiskers.
    out.append(f'<ellipse cx="{hx + 16}" cy="{hy - 6}" rx="8" ry="11" fill="#2e1d12"/>'
               f'<circle cx="{hx + 19}" cy="{hy - 10}" r="3.4" fill="#ffffff"/>'
               f'<ellipse cx="{hx + 10}" cy="{hy + 14}" rx="10" ry="6" fill="#ff8fae" opacity="0.55"/>'
               f'<path d="M{hx + 34} {hy + 2} q4 -2 5 3 q-2 5 -6 4 Z" fill="#ff6f94" stroke="#c2506c" '
               f'stroke-width="2.5" stroke-linejoin="round"/>'
               f'<path d="M{hx + 33} {hy + 10} q-4 8 -12 6" fill="none" stroke="{line}" stroke-width="3.5" '
               f'stroke-linecap="round"/>'
               f'<g stroke="{line}" stroke-width="2.5" stroke-linecap="round" opacity="0.6">'
               f'<path d="M{hx + 30} {hy + 8} l18 -4 M{hx + 30} {hy + 12} l17 4"/></g>')
    out.append(accessory_front(s, hx, hy))
    return "".join(out)


def svg(w, h, inner, view=None, defs=""):
    vb = view or f"0 0 {w} {h}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}">'
            f'<defs>{defs}</defs>{inner}</svg>\n')


def part_inner(s, part, gid):
    if part == "body":
        return body(s, gid)
    if part == "leftLeg":
        return leg(s, HIP_L, s["fur1"])
    if part == "rightLeg":
        return leg(s, HIP_R, f"url(#{gid})")
    if part == "leftHand":
        return hand(s, SHOULDER_L, s["fur1"])
    return hand(s, SHOULDER_R, f"url(#{gid})")


def main():
    pivots = {}
    for i, s in enumerate(SKINS):
        gid = f"fur{i}"
        defs = grad(gid, s) + rainbow_defs()
        for part, ((x, y, w, h), (px, py)) in PARTS.items():
            name = f"{part}{i}"
            with open(os.path.join(HERE, name + ".svg"), "w") as f:
                f.write(svg(w, h, part_inner(s, part, gid), view=f"{x} {y} {w} {h}", defs=defs))
            # Pivot as a fraction from the bottom left, y up.
            pivots[name] = [round((px - x) / w, 4), round(1 - (py - y) / h, 4)]
        # The portrait: the whole bunny mid-stride, on a soft meadow disc.
        parts = (hand(s, SHOULDER_L, s["fur1"]) + leg(s, HIP_L, s["fur1"]) + body(s, gid)
                 + f'<g transform="rotate(-18 {HIP_R[0]} {HIP_R[1]})">{leg(s, HIP_R, f"url(#{gid})")}</g>'
                 + f'<g transform="rotate(-35 {SHOULDER_R[0]} {SHOULDER_R[1]})">{hand(s, SHOULDER_R, f"url(#{gid})")}</g>')
        backdrop = ('<circle cx="160" cy="168" r="146" fill="#dff3ff" stroke="#9ddcff" stroke-width="6"/>'
                    '<ellipse cx="160" cy="278" rx="110" ry="18" fill="#52b332" opacity="0.35"/>')
        # The drawing frame spans about x 20..165, y 0..235; fit it into the disc.
        inner = backdrop + f'<g transform="translate(50 20) scale(1.2)">{parts}</g>'
        with open(os.path.join(HERE, f"portrait{i}.svg"), "w") as f:
            f.write(svg(320, 320, inner, defs=defs))
    # The flash power-up's glow: a soft warm halo the bunny stands in.
    glow = ('<defs><radialGradient id="g" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="#fffbe0" stop-opacity="0.95"/>'
            '<stop offset="0.45" stop-color="#ffe36b" stop-opacity="0.6"/>'
            '<stop offset="0.8" stop-color="#ffb93a" stop-opacity="0.18"/>'
            '<stop offset="1" stop-color="#ff9a1f" stop-opacity="0"/></radialGradient></defs>'
            '<circle cx="130" cy="130" r="130" fill="url(#g)"/>'
            '<g fill="#fffbe0" opacity="0.9">'
            + "".join(f'<path transform="translate({x} {y}) scale({k})" d="M0 -12 L3 -3 L12 0 L3 3 L0 12 L-3 3 L-12 0 L-3 -3 Z"/>'
                      for x, y, k in ((46, 62, 1.0), (208, 84, 0.8), (196, 196, 1.1), (58, 200, 0.7), (130, 22, 0.6)))
            + '</g>')
    with open(os.path.join(HERE, "flash_glow.svg"), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="260" height="260" viewBox="0 0 260 260">{glow}</svg>\n')
    with open(os.path.join(HERE, "pivots.json"), "w") as f:
        json.dump(pivots, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
