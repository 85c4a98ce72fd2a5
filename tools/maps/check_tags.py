#!/usr/bin/env python3
"""Checks that the tag and layer names the map builder writes (props.py) are
the ones the game tests (game/data/Tags.h), and that every layer is one the
project declares. Exit 1 with one line per difference."""
import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import cpp_consts  # noqa: E402
import props  # noqa: E402

PREFIX = {"Tags": "TAG_", "Layers": "LAYER_"}


def header_names(path):
    """{"TAG_SLOPE_DOWN": "docxuong", ...} from the header's namespaces."""
    names = {}
    for ns, consts in cpp_consts.strings(path).items():
        if ns not in PREFIX:
            continue
        for cname, value in consts.items():
            snake = re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", cname[1:]).upper()
            names[PREFIX[ns] + snake] = value
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header", default=cpp_consts.TAGS_H)
    args = ap.parse_args()
    cpp = header_names(args.header)
    py = {k: v for k, v in vars(props).items() if k.startswith(("TAG_", "LAYER_")) and isinstance(v, str)}
    with open(os.path.join(ROOT, "assets", "project.json"), encoding="utf-8") as f:
        layers = set(json.load(f)["layers"])
    problems = []
    if not cpp:
        problems.append(f"{args.header}: no tag or layer names found")
    for k in sorted(cpp.keys() | py.keys()):
        if k not in py:
            problems.append(f"{k} = {cpp[k]!r} is in the header, not in props.py")
        elif k not in cpp:
            problems.append(f"{k} = {py[k]!r} is in props.py, not in the header")
        elif cpp[k] != py[k]:
            problems.append(f"{k}: header {cpp[k]!r}, props.py {py[k]!r}")
    for k, v in sorted(cpp.items()):
        if k.startswith("LAYER_") and v not in layers:
            problems.append(f"layer {v!r} ({k}) is not in assets/project.json")
    for p in problems:
        print(p)
    if not problems:
        print(f"{len(cpp)} tag and layer names agree")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
