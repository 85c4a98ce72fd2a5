#!/usr/bin/env python3
"""Stands in for the game in the press-window check's own test: a recorded line has three jump
taps (frames 100, 200, 300); in a replay the second one loses a life when it moves by more than
one frame, so its window is 3 frames. FAKE_LOSE=1: the line itself loses a life."""
import os
import sys

args = sys.argv[1:]
if "--record" in args:
    path = args[args.index("--record") + 1]
    finger = "2" if "touch" in args else "0"
    with open(path, "w") as f:
        f.write("meadowdash-input 2\nseed 1\ndriver --autoplay 0 0\nscreen 1920 1080\n")
        for at in (100, 200, 300):
            if finger == "2":
                f.write(f"{at} 2 0 1790 950 2\n{at + 1} 3 0 1790 950 2\n")
            else:
                f.write(f"{at} 0 1 0 0 0\n{at + 1} 1 1 0 0 0\n")
        f.write("end 400\n")
    if os.environ.get("FAKE_LOSE"):
        print("autoplay: a life lost at map x 50 frame 210", file=sys.stderr)
    print("result: finished frames=400 carrots=1/1 cups=4 lives=3")
elif "--replay" in args:
    downs = []
    with open(args[args.index("--replay") + 1]) as f:
        for line in f:
            p = line.split()
            if p and p[0].isdigit() and p[1] in ("0", "2"):
                downs.append(int(p[0]))
    if len(downs) > 1 and abs(downs[1] - 200) > 1:
        print("autoplay: a life lost at map x 60 frame 250", file=sys.stderr)
    print("result: game over frames=400 carrots=1/1 cups=4 lives=2")
