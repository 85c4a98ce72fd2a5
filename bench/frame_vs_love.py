#!/usr/bin/env python3
"""The headless frame of maps 00 and 29 (md_bench BM_MapReplay: the whole replay, menu and scene
loads included; BM_MapReplayRun: the run's steps alone) beside the LOVE runner anchor's frame,
measured in one run, interleaved, pinned to the same core.

Usage: bench/frame_vs_love.py [--anchor DIR] [--build DIR] [--core N] [--rounds N]

Needs Debian's `love` package (`apt-get install love`) and a build with md_bench.
Prints one line per round and the medians; exits 0 when map 29 <= 1.0x the anchor and
map 29 <= 1.25x map 00, 1 when a target is missed, 2 when something cannot run."""
import argparse, json, os, re, shutil, statistics, subprocess, sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
ap = argparse.ArgumentParser()
# The anchors sit in the shared folder beside the checkout (or beside its worktree folder).
anchor_default = next((d for d in (os.path.join(root, "..", "shared", "anchors", "love-runner"),
                                   os.path.join(root, "..", "..", "shared", "anchors", "love-runner"))
                       if os.path.isfile(os.path.join(d, "main.lua"))),
                      os.path.join(root, "..", "shared", "anchors", "love-runner"))
ap.add_argument("--anchor", default=anchor_default)
ap.add_argument("--build", default=os.path.join(root, "build"))
ap.add_argument("--core", default="2")
ap.add_argument("--rounds", type=int, default=3)
args = ap.parse_args()

bench = os.path.join(args.build, "md_bench")
if not os.path.isfile(bench):
    sys.exit(f"no {bench}: build first (cmake --build build)")
if not shutil.which("love"):
    sys.exit("the anchor needs Debian's love package: apt-get install love")
if not os.path.isfile(os.path.join(args.anchor, "main.lua")):
    sys.exit(f"no LOVE runner anchor in {args.anchor} (--anchor DIR)")
pin = ["taskset", "-c", args.core] if shutil.which("taskset") else []


def game():
    """us per frame of each map, medians of three: "0/0" and "2/9" the whole-map replays (menu and
    scene loads included), "run 0/0" and "run 2/9" the run's steps alone (loads untimed, as the
    anchor leaves its world's build untimed)."""
    out = subprocess.run(pin + [bench, "--benchmark_filter=BM_MapReplay(Run)?/(0/0|2/9)$", "--benchmark_repetitions=3",
                                "--benchmark_format=json"], capture_output=True, text=True, timeout=900)
    res = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            unit = {"ns": 1e-3, "us": 1, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            name, args = b["run_name"].split("/", 1)
            res[("run " if name.endswith("Run") else "") + args] = b["real_time"] * unit / b["frames"]
    return res


def love():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    out = subprocess.run(pin + ["love", args.anchor, "full", "shared"], capture_output=True, text=True,
                         timeout=300, env=env).stdout
    m = re.search(r"median_us=([0-9.]+)", out)
    if not m:
        sys.exit("the anchor printed no RESULT line:\n" + out)
    return float(m.group(1))


m00, m29, r00, r29, anchor = [], [], [], [], []
for r in range(args.rounds):
    a = love()
    g = game()
    m00.append(g["0/0"])
    m29.append(g["2/9"])
    r00.append(g["run 0/0"])
    r29.append(g["run 2/9"])
    anchor.append(a)
    print(f"round {r + 1}: whole replay map 00 {g['0/0']:.2f}, map 29 {g['2/9']:.2f}; run steps map 00 "
          f"{g['run 0/0']:.2f}, map 29 {g['run 2/9']:.2f}; anchor {a:.2f} (us/frame)")

g00, g29, la = statistics.median(m00), statistics.median(m29), statistics.median(anchor)
s00, s29 = statistics.median(r00), statistics.median(r29)
ratio, flat = g29 / la, g29 / g00
print(f"median: whole replay map 00 {g00:.2f} us/frame, map 29 {g29:.2f} us/frame, anchor {la:.2f} us/frame; "
      f"map 29 / anchor = {ratio:.2f} (target <= 1.0), map 29 / map 00 = {flat:.2f} (target <= 1.25)")
print(f"median: run steps alone map 00 {s00:.2f} us/frame, map 29 {s29:.2f} us/frame; "
      f"map 29 / anchor = {s29 / la:.2f}, map 29 / map 00 = {s29 / s00:.2f}")
sys.exit(0 if ratio <= 1.0 and flat <= 1.25 else 1)
