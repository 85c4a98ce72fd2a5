#!/usr/bin/env python3
"""Authoring aid: runs the character of the movement tests' fixture scene through a map
with the real game manager (which places the map content as the game does), walking and
tapping jump at given times, and writes a screenshot every SHOT seconds. With --auto it
jumps where the last build_maps.py run put hazards and gaps (timed blind, so one death
throws the rest off) and checks that the map was finished without losing a life. The
fixture has no HUD, so pickups are not counted here.

  runcheck.py LEVEL MAP [--seconds S] [--jump T ...] [--sprint] [--shot 1.0] [--out DIR]
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FIXTURE = os.path.join(ROOT, "tests", "data", "play")
KEEP = ("UIManager", "GameManager", "Main Camera", "Bunny", "AudioManager", "Notice")


def overlay(dst, *srcs):
    os.makedirs(dst, exist_ok=True)
    for src in srcs:
        if not os.path.isdir(src):
            continue
        for e in os.listdir(src):
            d = os.path.join(dst, e)
            s = os.path.join(src, e)
            if os.path.exists(d):
                if os.path.isdir(d) and os.path.isdir(s) and not os.path.islink(d):
                    overlay(d, s)
                continue
            if os.path.isdir(s):
                overlay(d, s)
            else:
                os.symlink(s, d)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("level", type=int)
    ap.add_argument("map", type=int)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--jump", type=float, nargs="*", default=[])
    ap.add_argument("--sprint", action="store_true")
    ap.add_argument("--shot", type=float, default=1.0)
    ap.add_argument("--out", default="/tmp/runcheck")
    ap.add_argument("--auto", action="store_true", help="jump where the last build_maps.py run says, walking")
    a = ap.parse_args()
    if a.auto:
        with open(os.path.join(tempfile.gettempdir(), "meadowdash_map_stats.json")) as f:
            st = next(m for m in json.load(f) if m["name"] == f"{a.level}{a.map}")
        def t_at(x):
            t = (x - 3) / 5
            for x0, run in st["slope_spans"]:
                part = min(max(x - x0, 0), run)
                t += part / (5 * math.cos(math.radians(28))) - part / 5
            return t
        a.jump = [round(t_at(x), 3) for x in st["jumps"]]
    assets = os.path.join(ROOT, "assets")
    tmp = tempfile.mkdtemp(prefix="mdrun")
    for e in ("animations", "sprites", "materials", "audio"):
        overlay(os.path.join(tmp, e), os.path.join(assets, e), os.path.join(FIXTURE, e))
    for e in os.listdir(assets):
        if not os.path.exists(os.path.join(tmp, e)) and e not in ("scenes", "project.json"):
            os.symlink(os.path.join(assets, e), os.path.join(tmp, e))
    with open(os.path.join(FIXTURE, "scenes", "Play.json")) as f:
        scene = json.load(f)
    objs = [o for o in scene["objects"] if o["name"] in KEEP]
    for o in objs:
        if o["name"] == "Bunny":
            o["children"].append({"name": "Marker", "position": [0, 0, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "props/cup", "sortingOrder": 20, "color": "#ff80ffff"}]})
    os.makedirs(os.path.join(tmp, "scenes"))
    with open(os.path.join(tmp, "scenes", "Run.json"), "w") as f:
        json.dump({"format": 1, "objects": objs}, f)
    with open(os.path.join(assets, "project.json")) as f:
        project = json.load(f)
    project["scenes"] = ["Run"]
    with open(os.path.join(tmp, "project.json"), "w") as f:
        json.dump(project, f)
    os.makedirs(a.out, exist_ok=True)
    events = [(t, "key tap A") for t in a.jump if t < a.seconds]
    t, k = 0.0, 0
    while t < a.seconds:
        events.append((t, f"screenshot {a.out}/run_{k:03d}.png"))
        t += a.shot
        k += 1
    events.sort()
    lines = [f"set-field Menu1.selectedLevel {a.level}", f"set-field Menu1.selectedMap {a.map}", "load Run",
             "frames 2", "call PlayerController StartSprint"]
    if not a.sprint:
        lines.append("call PlayerController StopSprint")
    now = 0.0
    for when, cmd in events:
        frames = round((when - now) * 60)
        if frames > 0:
            lines.append(f"frames {frames}")
            now += frames / 60
        lines.append(cmd)
        if cmd.startswith("key tap"):
            now += 2 / 60
    if a.seconds > now:
        lines.append(f"frames {round((a.seconds - now) * 60)}")
    if a.auto:
        lines += ["expect-field PlayerController.finish true", "expect-field PlayerController.life 3",
                  
                  ]
    with open(os.path.join(tmp, "run.mds"), "w") as f:
        f.write("\n".join(lines) + "\n")
    r = subprocess.run([os.path.join(ROOT, "build", "meadowdash"), "--headless", "--assets", tmp, "--size", "640x360",
                        "--script", os.path.join(tmp, "run.mds")], capture_output=True, text=True)
    sys.stdout.write(r.stdout[-3000:])
    sys.stderr.write(r.stderr[-3000:])


if __name__ == "__main__":
    main()
