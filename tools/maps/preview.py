#!/usr/bin/env python3
"""Screenshots of a map's content without the gameplay scene, for authoring: builds a
throwaway assets folder whose scenes hold the map (placed where the game places it) and a
camera at several points along it, and writes one PNG per point.

  preview.py 00 [--at X ...] [--out DIR] [--half-height H] [--size WxH]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("map")
    ap.add_argument("--at", type=float, nargs="*", help="world x of each shot (default: every 16 units)")
    ap.add_argument("--out", default="/tmp/preview")
    ap.add_argument("--half-height", type=float, default=5)
    ap.add_argument("--size", default="960x540")
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "meadowdash"))
    a = ap.parse_args()
    assets = os.path.join(ROOT, "assets")
    with open(os.path.join(assets, "resources", f"{a.map}.object.json")) as f:
        content = json.load(f)["objects"]
    for o in content:
        o["position"] = [-7, -1.23, 100]
    tmp = tempfile.mkdtemp(prefix="mdpreview")
    for entry in os.listdir(assets):
        if entry not in ("scenes", "project.json"):
            os.symlink(os.path.join(assets, entry), os.path.join(tmp, entry))
    os.mkdir(os.path.join(tmp, "scenes"))
    with open(os.path.join(assets, "project.json")) as f:
        project = json.load(f)
    xs = a.at or [-4 + 16 * i for i in range(40)]
    length = max(g["position"][0] for g in content[0]["children"][0]["children"]) + 30
    xs = [x for x in xs if x < length]
    project["scenes"] = [f"Shot{i}" for i in range(len(xs))]
    with open(os.path.join(tmp, "project.json"), "w") as f:
        json.dump(project, f)
    script = []
    os.makedirs(a.out, exist_ok=True)
    for i, x in enumerate(xs):
        cam = {"name": "Main Camera", "tag": "MainCamera", "position": [x, 0.5, -10],
               "components": [{"type": "Camera", "halfHeight": a.half_height, "background": "#9fd8f5ff"}]}
        with open(os.path.join(tmp, "scenes", f"Shot{i}.json"), "w") as f:
            json.dump({"format": 1, "objects": [cam] + content}, f)
        script += [f"load Shot{i}", "frames 1", f"screenshot {a.out}/{a.map}_{i:02d}.png"]
    with open(os.path.join(tmp, "shots.mds"), "w") as f:
        f.write("\n".join(script) + "\n")
    r = subprocess.run([a.binary, "--headless", "--assets", tmp, "--size", a.size, "--script",
                        os.path.join(tmp, "shots.mds")], capture_output=True, text=True)
    sys.stdout.write(r.stdout[-2000:])
    sys.stderr.write(r.stderr[-2000:])
    print(f"{len(xs)} shots in {a.out}")


if __name__ == "__main__":
    main()
