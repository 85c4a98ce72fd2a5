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
BOTS = ["keys-bot", "touch-bot"]   # the perfect pilot's line: where in its windows it presses
NARROWEST = 4        # frames: a window under this fails the map
REACH = 30           # frames looked at on each side of a press: a window wider is counted as this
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
    args = ["--autoplay", str(level), str(mapno), "--controls", controls, "--seed", "1", "--record", path]
    if speed != "bot":
        args += ["--pilot", "human", "--timing-ms", "0"] + (["--sprint"] if speed == "sprint" else [])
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


def measure(level, mapno, line, tmp, enough=None):
    """{"result", "lost", "widths"}: the line's result line, the frames it lost lives at, and each
    press's window (frames). With `enough`, a window stops growing once it holds that many: the
    press frames that get past are one stretch, so a press that survives two frames earlier and
    two later has a window of 5 at least. Each edge is found by halving the shifts."""
    controls = line.split("-")[0]
    path = os.path.join(tmp, f"{level}{mapno}-{line}.input")
    result, lost = record(level, mapno, line, path)
    out = {"result": result, "lost": lost, "widths": [], "margins": []}
    if lost:
        return out
    _, events, _ = parse(path)
    ps = presses(events, controls)
    steps = [events[d][0] for d, _ in ps]
    widths = [1] * len(ps)
    margins = [[None, None] for _ in ps]   # frames the press can move earlier, later
    alive = {(n, side): True for n in range(len(ps)) for side in (-1, 1)}
    if enough and enough <= 5:
        jobs = [(path, side * 2, n, controls, tmp) for n in range(len(ps)) for side in (-1, 1)]
        ok = list(map(survives, jobs))
        for n in range(len(ps)):
            if ok[2 * n] and ok[2 * n + 1]:
                widths[n] = 5
                alive[(n, -1)] = alive[(n, 1)] = False
    # Each side's edge by halving: the press frames that get past are one stretch.
    for n in range(len(ps)):
        for side in (-1, 1):
            if not alive[(n, side)]:
                continue
            lo = steps[n - 1] + 1 if n else 0
            hi = steps[n + 1] - 2 if n + 1 < len(ps) else 10 ** 9
            room = min(REACH, (steps[n] - lo - 1) if side < 0 else (hi - steps[n] - 1))
            good, bad = 0, room + 1   # shifts known to get past / known not to (or out of room)
            if enough:
                bad = min(bad, enough)
            while bad - good > 1:
                k = (good + bad) // 2
                if survives((path, side * k, n, controls, tmp)):
                    good = k
                else:
                    bad = k
            widths[n] += good
            margins[n][0 if side < 0 else 1] = good
            if enough and widths[n] >= enough:
                break
    out["widths"] = widths
    out["margins"] = margins
    return out


def _measure(job):
    return measure(*job)


def main():
    global GAME
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--maps", nargs="*", help="only these maps (\"00\"..\"29\")")
    ap.add_argument("--lines", nargs="*", choices=LINES + BOTS, help="only these lines (default: the four "
                    "players'; keys-bot and touch-bot measure the perfect pilot's presses)")
    ap.add_argument("--json", help="write the windows here")
    ap.add_argument("--resume", action="store_true", help="keep what --json holds and measure the rest")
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
    if args.json and args.resume and os.path.exists(args.json):
        with open(args.json) as f:
            results = json.load(f)
    todo = [(name, line) for name in names for line in lines if line not in results.get(name, {})]
    with tempfile.TemporaryDirectory() as tmp, multiprocessing.Pool(args.jobs) as pool:
        jobs = [(int(n[0]), int(n[1]), line, tmp, NARROWEST if args.check else None) for n, line in todo]
        for (name, line), r in zip(todo, pool.imap(_measure, jobs)):
            results.setdefault(name, {})[line] = r
            ws = sorted(r["widths"])
            if r["lost"]:
                failed.append(f"map {name} {line}: lost a life at frames {r['lost']} ({r['result']})")
            elif ws and ws[0] < NARROWEST:
                failed.append(f"map {name} {line}: a window of {ws[0]} frames, under {NARROWEST}")
            if args.json:   # as it goes: a long measurement can be resumed
                with open(args.json, "w") as f:
                    json.dump(results, f, indent=1)
            print(f"{name} {line:12s} jumps {len(ws):3d} narrowest {ws[0] if ws else '-'!s:>3} "
                  f"median {ws[len(ws) // 2] if ws else '-'!s:>3} lost {len(r['lost'])}", flush=True)
    for p in failed:
        print(p)
    if failed:
        sys.exit(f"{len(failed)} line(s) fail")


if __name__ == "__main__":
    main()
