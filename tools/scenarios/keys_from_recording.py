#!/usr/bin/env python3
"""Turns the D and A key events of a recorded run into scenario-script lines
timed from the gameplay scene's first frame, for scripts that `load Gameplay`
and then play a map on the keyboard.

    build/meadowdash --headless --autoplay 0 0 --seed 7 --record /tmp/run.txt
    tools/scenarios/keys_from_recording.py /tmp/run.txt > keys.txt

The scene's first frame is the one after the last menu click (the release
that chose the map). A script's `key` command runs a frame of its own, so two
events of one frame land on consecutive frames.
"""
import sys

KEYS = {1: "A", 4: "D"}  # plat::Key values
KEY_DOWN, KEY_UP, POINTER_UP = 0, 1, 3


def main(path):
    events, last_click = [], -1
    for line in open(path):
        p = line.split()
        if len(p) != 6 or not p[0].isdigit():
            continue
        frame, kind, key = int(p[0]), int(p[1]), int(p[2])
        if kind == POINTER_UP:
            last_click = frame
        elif kind in (KEY_DOWN, KEY_UP) and key in KEYS:
            events.append((frame, kind, KEYS[key]))
    first = last_click + 1
    at = 0
    for frame, kind, key in events:
        rel = max(frame - first, at)
        if rel > at:
            print(f"frames {rel - at}")
        print(f"key {'down' if kind == KEY_DOWN else 'up'} {key}")
        at = rel + 1


if __name__ == "__main__":
    main(sys.argv[1])
