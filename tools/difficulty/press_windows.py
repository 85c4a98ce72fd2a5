"""Each jump's timing window as a player meets it: a line (the human pilot with no timing error:
one speed, each press in the middle of what its model says gets past) is recorded, then each of
its presses (with its release) alone is moved one frame at a time earlier and later, and the
recording replayed. The window is the stretch of press frames, the recorded one included, from
which the replay loses no life. Measured for the four lines: keys or touch, walking or sprinting.

    python3 tools/difficulty/press_windows.py [--maps 00 29] [--lines touch-walk ...] [--json F]
    python3 tools/difficulty/press_windows.py --check    # fails a map whose touch lines lose a
                                                         # life or hold a window under 4 frames

A replay is cut off two presses after the moved one: what a press changes is settled by then."""
import argparse
import json
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GAME = os.path.join(ROOT, "build", "meadowdash")
LINES = ["keys-walk", "keys-sprint", "touch-walk", "touch-sprint"]
NARROWEST = 4        # frames: a window under this fails the map
REACH = 40           # frames looked at on each side of a press
KEY_A, JUMP_FINGER = 1, 2
DOWN = {0: 1, 2: 3}  # KeyDown -> KeyUp, PointerDown -> PointerUp
LOST = re.compile(r"autoplay: a life lost at map x [-0-9.]+ frame (\d+)")
RESULT = re.compile(r"result: [^\n]*")
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")


def run(args):
    p = subprocess.run([GAME, "--headless"] + args, capture_output=True, text=True, env=ENV)
    if p.returncode == 2:
        sys.exit(f"{GAME} {' '.join(args)}: {p.stderr.strip()}")
    lost = [int(m) for m in LOST.findall(p.stderr)]
    result = RESULT.search(p.stdout)
    return (result.group(0) if result else "no result"), lost


def record(level, mapno, line, path):
    controls, speed = line.split("-")
    args = ["--autoplay", str(level), str(mapno), "--pilot", "human", "--timing-ms", "0",
            "--controls", controls, "--seed", "1", "--record", path]
    if speed == "sprint":
        args.append("--sprint")
    return run(args)


def parse(path):
    """(header lines, events [(step, fields)], end step)."""
    head, events, end = [], [], None
    with open(path) as f:
        for i, raw in enumerate(f):
            ln = raw.rstrip("\n")
            parts = ln.split()
            if parts and parts[0] == "end":
                end = int(parts[1])
            elif parts and parts[0].isdigit():
                events.append((int(parts[0]), parts[1:]))
            else:
                head.append(ln)
    return head, events, end


def presses(events, controls):
    """Indices of each jump's (down, up) events, in order."""
    out, open_down = [], None
    for i, (_, f) in enumerate(events):
        t, key, pointer = int(f[0]), int(f[1]), int(f[4])
        ours = (controls == "keys" and t in (0, 1) and key == KEY_A) or \
               (controls == "touch" and t in (2, 3) and pointer == JUMP_FINGER)
        if not ours:
            continue
        if t in DOWN:
            open_down = i
        elif open_down is not None:
            out.append((open_down, i))
            open_down = None
    return out


def write(path, head, events, end):
    with open(path, "w") as f:
        for h in head:
            f.write(h + "\n")
        for step, fields in sorted(events, key=lambda e: e[0]):
            if step >= end:
                break
            f.write(f"{step} {' '.join(fields)}\n")
        f.write(f"end {end}\n")


def survives(job):
    """Whether the recording with press `n` moved by `shift` frames loses no life before its cut."""
    path, shift, n, controls, tmp = job
    head, events, end = parse(path)
    ps = presses(events, controls)
    d, u = ps[n]
    moved = list(events)
    for i in (d, u):
        moved[i] = (events[i][0] + shift, events[i][1])
    cut = events[ps[n + 2][0]][0] if n + 2 < len(ps) else end
    fd, out = tempfile.mkstemp(suffix=".input", dir=tmp)
    os.close(fd)
    write(out, head, moved, cut)
    _, lost = run(["--replay", out])
    os.unlink(out)
    return not lost


def measure(level, mapno, line, pool, tmp, enough=None):
    """{"result", "lost", "widths"}: the line's result line, the frames it lost lives at, and each
    press's window (frames). With `enough`, a window stops growing once it holds that many."""
    controls = line.split("-")[0]
    path = os.path.join(tmp, f"{level}{mapno}-{line}.input")
    result, lost = record(level, mapno, line, path)
    out = {"result": result, "lost": lost, "widths": []}
    if lost:
        return out
    _, events, _ = parse(path)
    ps = presses(events, controls)
    steps = [events[d][0] for d, _ in ps]
    widths = [1] * len(ps)
    # Outward from each press, a frame at a time on each side, all presses at once.
    alive = {(n, side): True for n in range(len(ps)) for side in (-1, 1)}
    for k in range(1, REACH + 1):
        jobs, keys = [], []
        for (n, side), go in alive.items():
            if not go:
                continue
            if enough and widths[n] >= enough:
                alive[(n, side)] = False
                continue
            # Stay between the presses around it (and their releases).
            at = steps[n] + side * k
            lo = steps[n - 1] + 1 if n else 0
            hi = steps[n + 1] - 2 if n + 1 < len(ps) else 10 ** 9
            if not lo < at < hi:
                alive[(n, side)] = False
                continue
            jobs.append((path, side * k, n, controls, tmp))
            keys.append((n, side))
        if not jobs:
            break
        for key, ok in zip(keys, pool.map(survives, jobs)):
            if ok:
                widths[key[0]] += 1
            else:
                alive[key] = False
    out["widths"] = widths
    return out


def main():
    global GAME
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--maps", nargs="*", help="only these maps (\"00\"..\"29\")")
    ap.add_argument("--lines", nargs="*", choices=LINES, help="only these lines")
    ap.add_argument("--json", help="write the windows here")
    ap.add_argument("--check", action="store_true",
                    help=f"the touch lines only, each window measured up to {NARROWEST} frames; fail a map "
                         "whose line loses a life or holds a narrower window")
    ap.add_argument("-j", "--jobs", type=int, default=6)
    ap.add_argument("--game", default=GAME)
    args = ap.parse_args()
    GAME = args.game
    names = args.maps or [f"{l}{m}" for l in range(3) for m in range(10)]
    lines = args.lines or (["touch-walk", "touch-sprint"] if args.check else LINES)
    results, failed = {}, []
    with tempfile.TemporaryDirectory() as tmp, multiprocessing.Pool(args.jobs) as pool:
        for name in names:
            results[name] = {}
            for line in lines:
                r = measure(int(name[0]), int(name[1]), line, pool, tmp, NARROWEST if args.check else None)
                results[name][line] = r
                ws = sorted(r["widths"])
                if r["lost"]:
                    failed.append(f"map {name} {line}: lost a life at frames {r['lost']} ({r['result']})")
                elif ws and ws[0] < NARROWEST:
                    failed.append(f"map {name} {line}: a window of {ws[0]} frames, under {NARROWEST}")
                print(f"{name} {line:12s} jumps {len(ws):3d} narrowest {ws[0] if ws else '-'!s:>3} "
                      f"median {ws[len(ws) // 2] if ws else '-'!s:>3} lost {len(r['lost'])}", flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    for p in failed:
        print(p)
    if failed:
        sys.exit(f"{len(failed)} line(s) fail")


if __name__ == "__main__":
    main()
