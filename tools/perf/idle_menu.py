#!/usr/bin/env python3
"""CPU of the idle title panel in a window, beside the idle-menu anchor.

Starts one virtual display (1280x720x24), then in it, one after the other,
the anchor (`love ANCHOR ASSETS SECONDS`) and the game on its title panel,
each for the same number of seconds after a settling time, and reads the CPU
time (user + system, from /proc) that each process and the display server
spent. Prints one line per program and the ratio.

    tools/perf/idle_menu.py [--seconds 10] [--game build/meadowdash]
                            [--anchor ../shared/anchors/love-menu] [--cores 0-3]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User + system time of a process and its waited-for children."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3, utime 14, stime 15, cutime 16, cstime 17.
    return sum(int(fields[i - 3]) for i in (14, 15, 16, 17)) / TICK


def measure(cmd, env, settle, seconds, server_pid):
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if p.poll() is not None:
            sys.exit(f"{cmd[0]} ended early (exit {p.returncode})")
        c0, s0, t0 = cpu_seconds(p.pid), cpu_seconds(server_pid), time.monotonic()
        time.sleep(seconds)
        c1, s1, t1 = cpu_seconds(p.pid), cpu_seconds(server_pid), time.monotonic()
    finally:
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    wall = t1 - t0
    return (c1 - c0) / wall, (s1 - s0) / wall


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--settle", type=float, default=3)
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "meadowdash"))
    ap.add_argument("--anchor", default=os.path.join(ROOT, "..", "..", "shared", "anchors", "love-menu"))
    ap.add_argument("--cores", default="", help="pin both programs to these cores (taskset list)")
    ap.add_argument("--display", default=":93")
    a = ap.parse_args()
    if not os.path.isdir(a.anchor):
        a.anchor = "/work/shared/anchors/love-menu"
    for tool in ("Xvfb", "love"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (Debian packages xvfb, love)")

    tmp = tempfile.mkdtemp(prefix="idle-menu-")
    env = dict(os.environ, DISPLAY=a.display, XDG_CACHE_HOME=tmp, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    server = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pin = ["taskset", "-c", a.cores] if a.cores else []
    try:
        time.sleep(1)
        anchor = measure(pin + ["love", a.anchor, os.path.join(ROOT, "assets"), str(a.seconds + a.settle + 5)],
                         env, a.settle, a.seconds, server.pid)
        game = measure(pin + [a.game, "--prefs", os.path.join(tmp, "prefs.db")], env, a.settle, a.seconds,
                       server.pid)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"anchor (love-menu): {anchor[0]:.3f} cores, display server {anchor[1]:.3f} cores")
    print(f"game title panel:   {game[0]:.3f} cores, display server {game[1]:.3f} cores")
    both = (game[0] + game[1]) / max(anchor[0] + anchor[1], 1e-9)
    print(f"game / anchor: {game[0] / max(anchor[0], 1e-9):.3f} (with the display server: {both:.3f})")


if __name__ == "__main__":
    main()
