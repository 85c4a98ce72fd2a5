#!/usr/bin/env python3
"""Plays maps with the bot's human pilot over many seeds and reports, per map and timing error:
P(no death), P(finish with a life left) and deaths per attempt.

  human_curve.py                          all 30 maps, 200 seeds, 50 and 80 ms, walking
  human_curve.py --maps 00 29 --seeds 50  a quick look at two maps
  human_curve.py --sprint                 sprinting instead
  human_curve.py --controls touch         the on-screen buttons (and their weaker jump) instead of keys
  human_curve.py --players --json docs/maps-curve.json --plot docs/maps-curve.png
                                          all four players (keys or touch, walking or sprinting)
  human_curve.py --json out.json --plot docs/maps-curve.png
  human_curve.py --from-json out.json --plot docs/maps-curve.png   print and draw a measured curve

Each attempt is `build/meadowdash --headless --autoplay L M --pilot human --timing-ms T --seed S
[--sprint] [--controls touch]`;
headless runs repeat exactly, so a seed is an attempt that can be replayed.
"""
import argparse
import concurrent.futures as cf
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RESULT = re.compile(r"result: (finished|game over) frames=(\d+) carrots=(\d+)/(\d+) cups=(\d+) lives=(\d+)")
LIVES = 3


PLAYERS = ["keys-walk", "keys-sprint", "touch-walk", "touch-sprint"]


def attempt(binary, name, timing, seed, sprint, controls="keys"):
    cmd = [binary, "--headless", "--autoplay", name[0], name[1], "--pilot", "human",
           "--timing-ms", str(timing), "--seed", str(seed), "--controls", controls] + (["--sprint"] if sprint else [])
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    out = subprocess.run(cmd, capture_output=True, text=True, env=env).stdout
    m = RESULT.search(out)
    if not m:
        raise RuntimeError(f"no result line from {' '.join(cmd)}")
    finished = m.group(1) == "finished"
    lives = int(m.group(6))
    return {"finished": finished, "deaths": LIVES - lives if finished else LIVES, "frames": int(m.group(2))}


def measure(binary, maps, timings, seeds, sprint, jobs, first_seed=1, controls="keys", players=None):
    """{map: {timing: figures}}; with `players` ("keys-walk"...), {player: that} for each."""
    who = players or [f"{controls}-{'sprint' if sprint else 'walk'}"]
    jobs_list = [(p, n, t, s) for p in who for n in maps for t in timings for s in range(first_seed, first_seed + seeds)]
    out = {}
    with cf.ThreadPoolExecutor(jobs) as ex:
        futs = {ex.submit(attempt, binary, n, t, s, p.endswith("sprint"), p.split("-")[0]): (p, n, t)
                for p, n, t, s in jobs_list}
        for f in cf.as_completed(futs):
            out.setdefault(futs[f], []).append(f.result())
    curves = {}
    for (p, n, t), runs in out.items():
        k = len(runs)
        curves.setdefault(p, {}).setdefault(n, {})[str(t)] = {
            "attempts": k,
            "no_death": sum(r["finished"] and r["deaths"] == 0 for r in runs) / k,
            "finish": sum(r["finished"] for r in runs) / k,
            "deaths": sum(r["deaths"] for r in runs) / k,
        }
    return curves if players else curves[who[0]]


def plot_players(curves, timings, path, title):
    """P(no death) above and P(finish) below, per map, one colour per player, one dash per timing."""
    try:
        import matplotlib
    except ImportError:
        sys.exit(f"no matplotlib for {sys.executable}: Debian's python3-matplotlib is for /usr/bin/python3 "
                 "(the curve is measured; draw it with --from-json)")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(2, 1, figsize=(11, 8), dpi=100, sharex=True)
    colours = {"keys-walk": "#2a7ab9", "keys-sprint": "#8a4fb0", "touch-walk": "#d9662b", "touch-sprint": "#3a9a4a"}
    dashes = ["-", "--", ":"]
    for ax, key, label in ((axes[0], "no_death", "P(no death)"), (axes[1], "finish", "P(finish)")):
        for p, curve in curves.items():
            maps = sorted(curve)
            for ti, t in enumerate(timings):
                ys = [curve[n][str(t)][key] for n in maps]
                ax.plot([int(n) for n in maps], ys, dashes[ti % len(dashes)], marker="o", markersize=3,
                        color=colours.get(p, "#555555"), label=f"{p}, {t:g} ms")
        for b in (9.5, 19.5):
            ax.axvline(b, color="#bbbbbb", linewidth=1)
        ax.set_ylim(0, 1.02)
        ax.set_ylabel(label)
        ax.grid(True, alpha=0.3)
    axes[0].legend(fontsize=7, loc="lower left", ncol=4)
    axes[1].set_xlim(-0.5, 29.5)
    axes[1].set_xticks(range(0, 30))
    axes[1].set_xticklabels([f"{i:02d}" for i in range(30)], fontsize=8)
    axes[1].set_xlabel("map")
    axes[0].set_title(title)
    fig.tight_layout()
    fig.savefig(path)


def plot(curve, timings, path, title):
    try:
        import matplotlib
    except ImportError:
        sys.exit(f"no matplotlib for {sys.executable}: Debian's python3-matplotlib is for /usr/bin/python3 "
                 "(the curve is measured; draw it with --from-json)")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    maps = sorted(curve)
    xs = [int(n) for n in maps]
    fig, ax = plt.subplots(figsize=(10, 4.5), dpi=100)
    styles = {"no_death": ("P(no death)", "o-"), "finish": ("P(finish)", "s--")}
    colours = ["#2a7ab9", "#d9662b", "#3a9a4a", "#8a4fb0"]
    for ti, t in enumerate(timings):
        for key, (label, style) in styles.items():
            ys = [curve[n][str(t)][key] for n in maps]
            ax.plot(xs, ys, style, color=colours[ti % len(colours)], markersize=4, label=f"{label}, {t:g} ms")
    for b in (9.5, 19.5):
        ax.axvline(b, color="#bbbbbb", linewidth=1)
    ax.set_xlim(-0.5, 29.5)
    ax.set_ylim(0, 1.02)
    ax.set_xticks(range(0, 30))
    ax.set_xticklabels([f"{i:02d}" for i in range(30)], fontsize=8)
    ax.set_xlabel("map")
    ax.set_ylabel("share of attempts")
    ax.set_title(title)
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8, loc="lower left")
    fig.tight_layout()
    fig.savefig(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "meadowdash"))
    ap.add_argument("--maps", nargs="*", default=[f"{l}{m}" for l in range(3) for m in range(10)])
    ap.add_argument("--timing-ms", nargs="*", type=float, default=[50, 80])
    ap.add_argument("--seeds", type=int, default=200)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--sprint", action="store_true")
    ap.add_argument("--controls", choices=["keys", "touch"], default="keys")
    ap.add_argument("--players", action="store_true", help="all four players: keys or touch, walking or sprinting")
    ap.add_argument("-j", "--jobs", type=int, default=6)
    ap.add_argument("--json", help="write the curve here")
    ap.add_argument("--plot", help="draw P(no death) and P(finish) per map into this PNG")
    ap.add_argument("--from-json", help="no runs: the curve written by an earlier --json")
    args = ap.parse_args()
    if args.players or (args.from_json and "players" in json.load(open(args.from_json))):
        return main_players(args)
    if args.from_json:
        with open(args.from_json) as f:
            saved = json.load(f)
        curve, timings = saved["curve"], saved["timings"]
        args.seeds, args.sprint = saved["seeds"], saved["sprint"]
    else:
        if not os.access(args.binary, os.X_OK):
            sys.exit(f"no game binary at {args.binary}; build it first")
        timings = [int(t) if t == int(t) else t for t in args.timing_ms]
        curve = measure(args.binary, args.maps, timings, args.seeds, args.sprint, args.jobs, args.first_seed,
                        args.controls)
    print("map  " + "  ".join(f"{t:>4g} ms: no death  finish  deaths" for t in timings))
    for n in sorted(curve):
        cells = [curve[n][str(t)] for t in timings]
        print(f"{n}   " + "  ".join(f"       {c['no_death']:8.3f} {c['finish']:7.3f} {c['deaths']:7.2f}" for c in cells))
    if args.json and not args.from_json:
        with open(args.json, "w") as f:
            json.dump({"seeds": args.seeds, "sprint": args.sprint, "timings": timings, "curve": curve}, f, indent=1)
    if args.plot:
        how = "sprinting" if args.sprint else "walking"
        plot(curve, timings, args.plot, f"Human pilot, {how}, {args.seeds} seeded attempts per map and timing")


def main_players(args):
    if args.from_json:
        with open(args.from_json) as f:
            saved = json.load(f)
        curves, timings, args.seeds = saved["players"], saved["timings"], saved["seeds"]
    else:
        if not os.access(args.binary, os.X_OK):
            sys.exit(f"no game binary at {args.binary}; build it first")
        timings = [int(t) if t == int(t) else t for t in args.timing_ms]
        curves = measure(args.binary, args.maps, timings, args.seeds, False, args.jobs, args.first_seed,
                         players=PLAYERS)
    for p in PLAYERS:
        if p not in curves:
            continue
        print(f"{p}\nmap  " + "  ".join(f"{t:>4g} ms: no death  finish  deaths" for t in timings))
        for n in sorted(curves[p]):
            cells = [curves[p][n][str(t)] for t in timings]
            print(f"{n}   " + "  ".join(f"       {c['no_death']:8.3f} {c['finish']:7.3f} {c['deaths']:7.2f}"
                                      for c in cells))
    if args.json and not args.from_json:
        with open(args.json, "w") as f:
            json.dump({"seeds": args.seeds, "timings": timings, "players": curves}, f, indent=1)
    if args.plot:
        plot_players(curves, timings, args.plot,
                     f"Human pilot, four players, {args.seeds} seeded attempts per map and timing")


if __name__ == "__main__":
    main()
