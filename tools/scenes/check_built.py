#!/usr/bin/env python3
"""Checks that the committed scene files and the assets the scene builders
write (animations, materials) are what the builders make now: each
make_*.py runs into a temporary directory and every file it writes is
compared with its counterpart under assets/. Exit 1 naming each file that
differs or is missing."""
import filecmp
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "assets")


def main():
    builders = sorted(glob.glob(os.path.join(HERE, "make_*.py")))
    problems, compared = [], 0
    with tempfile.TemporaryDirectory() as out:
        for b in builders:
            run = subprocess.run([sys.executable, b, "--out", out], capture_output=True, text=True)
            if run.returncode != 0:
                problems.append(f"{os.path.basename(b)} failed:\n{run.stdout}{run.stderr}")
        for path in sorted(glob.glob(os.path.join(out, "**", "*"), recursive=True)):
            if os.path.isdir(path):
                continue
            rel = os.path.relpath(path, out)
            committed = os.path.join(ASSETS, rel)
            compared += 1
            if not os.path.exists(committed):
                problems.append(f"assets/{rel}: built, not committed")
            elif not filecmp.cmp(path, committed, shallow=False):
                problems.append(f"assets/{rel}: differs from what {len(builders)} builders make now")
    for p in problems:
        print(p)
    if not problems:
        print(f"{compared} files from {len(builders)} scene builders match the committed ones")
    return 1 if problems or not compared else 0


if __name__ == "__main__":
    sys.exit(main())
