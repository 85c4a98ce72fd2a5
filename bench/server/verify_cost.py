#!/usr/bin/env python3
"""What the boards' verifier spends on one run: the CPU time (user + system,
the run's own rusage) of replaying a two-minute run of map 29 (level 2,
map 9) the way the verifier does, forked from one started game
(`meadowdash --serve-runs`), scene load included.

  bench/server/verify_cost.py [--game 'BIN [OPTIONS]' ...] [--runs N] [--assets DIR]

Two recordings of the same run (the human pilot, 10 ms timing, seed 2): the
game's take, as a player's game sends it (it opens the gameplay scene
directly), and a recording from the game's start (through the menu). With
several --game binaries (say a build before and after a change) their runs
alternate, A B A B ..., each binary in a started game of its own, so the
machine's drift falls on all alike; the result lines must be the same. The
words after a binary are its options for every run (default: the verifier's,
"--headless --no-audio"; a build from before --no-audio needs "--headless",
and one older than the assets its own "--assets DIR"). The recordings are made
by the last binary. Also
times a game started for one replay (`--replay F --verify 2 9`, process start
included). Not part of the suite: figures depend on the machine.
"""
import argparse
import json
import os
import resource
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
LEVEL, MAP = "2", "9"


def recordings(game, assets, folder):
    """The map-29 run as a recording from the start and as the game's take."""
    full = os.path.join(folder, "map29.input")
    store = os.path.join(folder, "player.db")
    subprocess.run([game, "--headless", "--assets", assets, "--frames", "1", "--prefs", store], env=ENV,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
    with sqlite3.connect(store) as db:
        db.execute("INSERT OR REPLACE INTO prefs(k, v) VALUES ('online', 1)")
    # The boards on and no server (port 9 answers nothing): the take waits in the store.
    subprocess.run([game, "--headless", "--assets", assets, "--seed", "2", "--prefs", store, "--server",
                    "http://127.0.0.1:9", "--record", full, "--autoplay", LEVEL, MAP, "--pilot", "human",
                    "--timing-ms", "10"], env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=300)
    with sqlite3.connect(store) as db:
        row = db.execute("SELECT v FROM blobs WHERE k = 'onlineQueue'").fetchone()
    take = os.path.join(folder, "map29-take.input")
    with open(take, "w") as f:
        f.write(json.loads(row[0])[0]["recording"])
    return {"take": take, "from the start": full}


def Options(game, assets):
    """A binary's own options, with the assets unless it names its own."""
    return game[1:] + ([] if "--assets" in game else ["--assets", assets])


class Warm:
    """One started game taking runs, as the verifier keeps one per worker."""

    def __init__(self, game, assets, folder, extra):
        self.dir = tempfile.mkdtemp(dir=folder)
        self.extra = extra
        self.p = subprocess.Popen([game[0], "--serve-runs"] + Options(game, assets), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=ENV)
        ready = self.p.stdout.readline()
        if not ready.startswith("ready"):
            sys.exit("verify_cost: %s did not start: %r" % (" ".join(game), ready))

    def run(self, recording):
        args = ["run", "30", "120", self.dir] + self.extra + ["--replay", recording, "--verify", LEVEL, MAP]
        self.p.stdin.write("\t".join(args) + "\n")
        self.p.stdin.flush()
        done = self.p.stdout.readline().rstrip("\n").split("\t")
        with open(os.path.join(self.dir, "output.txt")) as f:
            line = next((l.strip() for l in f if l.startswith("verify:")), "")
        if done[0] != "done" or done[1:3] != ["1", "0"] or "finished" not in line:
            sys.exit("verify_cost: the replay failed: %s %s" % (done, line))
        return int(done[4]) / 1000, line

    def close(self):
        self.p.stdin.close()
        self.p.wait()


def cold_ms(game, assets, recording):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(game[:1] + Options(game, assets) + ["--prefs", ":memory:", "--replay", recording, "--verify",
                    LEVEL, MAP], env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", action="append", help="a game binary (again for a side-by-side comparison)")
    p.add_argument("--runs", type=int, default=21)
    p.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    p.add_argument("--extra", default="--prefs :memory:",
                   help="options of each run before the replay's (the verifier's own, by default)")
    a = p.parse_args()
    games = []
    for g in a.game or [os.path.join(ROOT, "build", "meadowdash")]:
        words = g.split()
        games.append([os.path.abspath(words[0])] + (words[1:] or ["--headless", "--no-audio"]))
    with tempfile.TemporaryDirectory() as folder:
        recs = recordings(games[-1][0], a.assets, folder)
        print("machine: %d cores, load average %.1f" % (os.cpu_count(), os.getloadavg()[0]))
        for name, rec in recs.items():
            warm = [Warm(g, a.assets, folder, a.extra.split()) for g in games]
            cpu = [[] for _ in games]
            lines = [set() for _ in games]
            for _ in range(a.runs):
                for k, w in enumerate(warm):
                    ms, line = w.run(rec)
                    cpu[k].append(ms)
                    lines[k].add(line)
            for w in warm:
                w.close()
            cold = [[cold_ms(g, a.assets, rec) for _ in range(max(3, a.runs // 4))] for g in games]
            print("%s: %s" % (name, sorted(lines[0])[0]))
            for k, g in enumerate(games):
                print("  %s\n    warm %6.1f ms of CPU a run (median of %d; min %.1f, max %.1f); a game started for it %.1f ms"
                      % (" ".join([os.path.relpath(g[0])] + g[1:]), statistics.median(cpu[k]), len(cpu[k]), min(cpu[k]), max(cpu[k]),
                         statistics.median(cold[k])))
            if len(games) > 1:
                ratios = [statistics.median([cpu[k][i] / cpu[0][i] for i in range(a.runs)]) for k in range(len(games))]
                print("  ratio to the first, run by run (median): " + ", ".join("%.2f" % r for r in ratios[1:]))
            if any(l != lines[0] for l in lines) or len(lines[0]) != 1:
                print("  the result lines differ: %s" % lines)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
