#!/usr/bin/env python3
"""Checks that the engine's subsystems include only downward.

Every folder of platform/ is a subsystem with a place in ORDER, lowest first.
A file may include headers of its own subsystem and of the ones below it;
an include of a higher one is an arrow back up and fails the check, named
with file and line. A folder missing from ORDER fails too, so a new
subsystem is given its place when it is made.

    tools/layers.py              check this checkout's platform/
    tools/layers.py --root DIR   check DIR/platform/ instead
    tools/layers.py --order      print the order, lowest first
"""

import argparse
import pathlib
import re
import sys

# Lowest first. Each may include only itself and what stands before it.
ORDER = [
    "core",     # log, maths, files, random; the EngineSystem interface and the systems' order
    "net",      # the asynchronous HTTP client and its answers' delivery
    "json",     # the JSON tree and its reader
    "prefs",    # the preference store
    "time",     # game time and the fixed-step clock
    "input",    # the input queue, key map, pads, recordings, the window's event pump
    "scene",    # objects, components, the registry, assets, the loader; routines and tweens
    "text",     # message catalogs (gettext .po) and the language spoken
    "physics",  # colliders, bodies, queries
    "render",   # painter, textures, fonts, sprites, camera, the window
    "ui",       # canvases, rects, images, texts, buttons, toasts
    "anim",     # clips and animators (they drive UI fields too)
    "audio",    # clips, sources, the mixer
    "ads",      # the ad runtime and its stand-ins
    "app",      # the App and its frame loop, drivers, scripts, the store notice
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"platform/([^/"]+)/([^"]+)"')
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def check(root: pathlib.Path) -> int:
    platform = root / "platform"
    if not platform.is_dir():
        print(f"{platform}: no such folder", file=sys.stderr)
        return 2
    rank = {name: i for i, name in enumerate(ORDER)}
    problems = []
    arrows = 0
    for folder in sorted(p for p in platform.iterdir() if p.is_dir()):
        if folder.name not in rank:
            problems.append(f"platform/{folder.name}/: not in the layer order (tools/layers.py ORDER)")
    for path in sorted(platform.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        parts = path.relative_to(platform).parts
        if len(parts) < 2:
            problems.append(f"{rel}: outside every subsystem folder")
            continue
        own = parts[0]
        if own not in rank:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if target == own:
                continue
            arrows += 1
            if target not in rank:
                problems.append(f"{rel}:{number}: includes platform/{target}/, which is not in the layer order")
            elif rank[target] > rank[own]:
                problems.append(f"{rel}:{number}: {own} includes platform/{target}/{m.group(2)}, "
                                f"but {target} stands above {own}")
    if problems:
        print("\n".join(problems))
        print(f"{len(problems)} problem(s); the order, lowest first: {' < '.join(ORDER)}")
        return 1
    print(f"platform/: {arrows} includes between subsystems, all downward ({' < '.join(ORDER)})")
    return 0


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent,
                    help="the checkout whose platform/ is checked")
    ap.add_argument("--order", action="store_true", help="print the layer order, lowest first")
    args = ap.parse_args()
    if args.order:
        print("\n".join(ORDER))
        return 0
    return check(args.root)


if __name__ == "__main__":
    sys.exit(main())
