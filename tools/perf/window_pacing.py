#!/usr/bin/env python3
"""On-screen pacing of a window run: the ground's step per displayed frame.

Runs the autoplay bot on map 1 in a window under a virtual display, once at
each frame cap (default 60 and 45 frames a second), with MEADOWDASH_FRAME_LOG
set, so the game writes one line per display frame: the frame's start and
present times, the step, the draw fraction, the camera's drawn x (design
pixels) and whether the frame was drawn. The ground is static, so its
on-screen step is the camera's drawn step.

For each run it takes the frames where the run is steady (the camera moves at
one speed per simulated step: flat ground, no sprint change, no jump) and
prints the px/s of every such frame against the time between frames, with the
spread (largest deviation from the mean, and the standard deviation, in % of
the mean), measured from the frame starts (the times the clock read) and from
the presents (when the pictures went out).

    tools/perf/window_pacing.py [--fps 60,45] [--seconds 25] [--game build/meadowdash]
    tools/perf/window_pacing.py --log FILE      # analyse a log written elsewhere
    tools/perf/window_pacing.py --cold          # from an empty shader cache (no warm-up run)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_log(path):
    frames = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) != 6:
                continue
            start, shown, step, alpha, x, drawn = float(w[0]), float(w[1]), int(w[2]), float(w[3]), float(w[4]), w[5]
            if drawn == "1":
                frames.append((start, shown, step - 1 + alpha, x))
    return frames


def steady_runs(frames, tolerance=0.01, min_len=30):
    """Runs of frames whose camera speed per simulated step stays within
    `tolerance` of the run's first, with the camera moving."""
    runs, cur, ref = [], [], None
    for a, b in zip(frames, frames[1:]):
        ds, dx = b[2] - a[2], b[3] - a[3]
        if ds <= 0 or dx <= 0:
            per = None
        else:
            per = dx / ds
        if per is not None and ref is not None and abs(per - ref) <= tolerance * ref:
            cur.append((a, b))
            continue
        if len(cur) >= min_len:
            runs.append(cur)
        cur, ref = ([(a, b)], per) if per is not None else ([], None)
    if len(cur) >= min_len:
        runs.append(cur)
    return runs


def spread(values):
    mean = statistics.fmean(values)
    worst = max(abs(v - mean) for v in values) / mean * 100
    sd = statistics.pstdev(values) / mean * 100
    return mean, worst, sd


def analyse(path, label):
    frames = read_log(path)
    runs = steady_runs(frames)
    if not runs:
        print(f"{label}: no steady stretch found in {len(frames)} drawn frames")
        return None
    pairs = max(runs, key=len)
    dts = [b[0] - a[0] for a, b in pairs]
    by_start = [(b[3] - a[3]) / (b[0] - a[0]) for a, b in pairs]
    by_shown = [(b[3] - a[3]) / (b[1] - a[1]) for a, b in pairs]
    steps_px = [b[3] - a[3] for a, b in pairs]
    m, worst, sd = spread(by_start)
    m2, worst2, sd2 = spread(by_shown)
    fps = 1 / statistics.fmean(dts)
    print(f"{label}: {len(frames)} drawn frames, steady stretch of {len(pairs)} frames at {fps:.1f} fps "
          f"(frame time {min(dts) * 1000:.1f}..{max(dts) * 1000:.1f} ms), ground step "
          f"{min(steps_px):.2f}..{max(steps_px):.2f} px")
    print(f"  by frame start: mean {m:.1f} px/s, largest deviation {worst:.2f}%, sd {sd:.2f}%")
    print(f"  by present:     mean {m2:.1f} px/s, largest deviation {worst2:.2f}%, sd {sd2:.2f}%")
    return worst


def run(game, fps, seconds, display, tmp):
    log = os.path.join(tmp, f"frames-{fps}.log")
    env = dict(os.environ, DISPLAY=display, XDG_CACHE_HOME=tmp, SDL_AUDIODRIVER="dummy", MEADOWDASH_FRAME_LOG=log)
    env.pop("WAYLAND_DISPLAY", None)
    p = subprocess.Popen([game, "--autoplay", "0", "0", "--seed", "1", "--max-fps", str(fps)], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        p.wait(seconds)
    except subprocess.TimeoutExpired:
        p.terminate()
        p.wait()
    return log


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fps", default="60,45")
    ap.add_argument("--seconds", type=float, default=25)
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "meadowdash"))
    ap.add_argument("--display", default=":94")
    ap.add_argument("--log", help="analyse this frame log instead of running the game")
    ap.add_argument("--cold", action="store_true",
                    help="measure from an empty shader cache (the display's GL driver then builds "
                         "each new kind of draw on first use, one long frame each)")
    a = ap.parse_args()
    if a.log:
        analyse(a.log, a.log)
        return
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is not installed (Debian package xvfb)")
    tmp = tempfile.mkdtemp(prefix="pacing-")
    server = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        # The runs share one cache folder; a first run that is not measured
        # fills the driver's shader cache, as any run after a game's first does.
        if not a.cold:
            run(a.game, int(a.fps.split(",")[0]), a.seconds, a.display, tmp)
        for fps in a.fps.split(","):
            analyse(run(a.game, int(fps), a.seconds, a.display, tmp), f"--max-fps {fps}")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
