#!/usr/bin/env python3
"""Writes the HUD progress marker and the lose panel's face in the colours of
every other bunny skin: bunny_marker<i>.svg and bunny_sad<i>.svg for skins
1..4 (skin 0 is the drawn original), from bunny_marker.svg and bunny_sad.svg
and the skin palettes of tools/art/bunny/make_svgs.py.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "bunny"))
from make_svgs import SKINS  # noqa: E402

FUR, LINE, EAR = "#ffffff", "#5a3a2a", "#ffb0c8"


def recolour(svg, skin):
    out = []
    for line in svg.splitlines():
        # Fur is the white of the big shapes (head and ears), not the eye glints.
        if "<ellipse" in line and re.search(r'r[xy]="(9|10|32)"', line):
            line = line.replace(f'fill="{FUR}"', f'fill="{skin["fur0"]}"')
        line = line.replace(f'stroke="{LINE}"', f'stroke="{skin["line"]}"').replace(f'fill="{EAR}"', f'fill="{skin["ear"]}"')
        out.append(line)
    return "\n".join(out) + "\n"


def main():
    for base in ("bunny_marker", "bunny_sad"):
        svg = open(os.path.join(HERE, base + ".svg"), encoding="utf-8").read()
        for i, skin in enumerate(SKINS):
            if i == 0:
                continue
            with open(os.path.join(HERE, f"{base}{i}.svg"), "w", encoding="utf-8") as f:
                f.write(recolour(svg, skin))


if __name__ == "__main__":
    main()
