#!/usr/bin/env python3
"""Headless bot runs sharing one preference store, as a careless player would.

  store_soak.py kill --game BIN --dir DIR [--kills 50] [--seed 1]
      Runs one after another, most killed with SIGKILL at a random moment
      (before the first carrot, or shortly after one of the first 20); one
      run in five is left to finish.
      After each run the store's carrot total has grown by exactly what the
      run reported (finished) or logged ("Carrot total N" lines, killed); a
      kill that lands after a commit and before its line leaves one carrot
      more, counted and reported as "late". At the end the store passes
      PRAGMA integrity_check and holds every record of every finished run.

  store_soak.py concurrent --game BIN --dir DIR [--instances 7] [--rounds 6]
      Rounds of instances started together on one store: every instance
      opens the store for writing and the carrot total is exactly the sum of
      what they report.

Exit 0 when everything held, 1 with the reasons otherwise.
"""
import argparse
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

RESULT = re.compile(r"result: ([a-z ]+) frames=(\d+) carrots=(\d+)/(\d+) cups=(\d+) lives=(\d+)")
TOTAL = re.compile(r"^Carrot total (-?\d+)$", re.M)
# Lines saying the store did not take this run's progress.
STORE_TROUBLE = ("could not be opened", "cannot be written", "kept for this run only", "kept in memory")


def read_store(path):
    if not os.path.exists(path):
        return {}
    con = sqlite3.connect(path)
    try:
        return dict(con.execute("SELECT k, v FROM prefs"))
    finally:
        con.close()


def integrity(path):
    con = sqlite3.connect(path)
    try:
        return con.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        con.close()


def start(game, store, level, map_, seed, out_dir, tag):
    out = open(os.path.join(out_dir, tag + ".out"), "w+")
    err = open(os.path.join(out_dir, tag + ".err"), "w+")
    proc = subprocess.Popen([game, "--headless", "--autoplay", str(level), str(map_), "--seed", str(seed),
                             "--prefs", store], stdout=out, stderr=err)
    return proc, out, err


def collect(out, err):
    out.seek(0)
    err.seek(0)
    text, log = out.read(), err.read()
    out.close()
    err.close()
    return RESULT.search(text), log


def wait_or_kill(proc, err_path, rng):
    """Waits for a random moment of the run; False when the run is still going
    then. The moment is set by the run's progress, so it falls anywhere in a
    run however busy the machine is: before the first carrot (start-up, the
    store's opening, the menu) or a little after one of the first 20 carrot
    lines (so within a later commit, or between two); one run in five is
    left to finish."""
    if rng.random() < 0.2:
        try:
            proc.wait(timeout=120)
            return True
        except subprocess.TimeoutExpired:
            return False
    target = rng.randrange(21)
    if target == 0:
        try:
            proc.wait(timeout=rng.uniform(0, 0.15))
            return True
        except subprocess.TimeoutExpired:
            return False
    seen, pos = 0, 0
    with open(err_path, "rb") as log:
        while proc.poll() is None:
            log.seek(pos)
            chunk = log.read()
            end = chunk.rfind(b"\n") + 1  # whole lines only
            seen += chunk[:end].count(b"Carrot total ")
            pos += end
            if seen >= target:
                time.sleep(rng.uniform(0, 0.03))
                return proc.poll() is not None
            time.sleep(0.002)
    return True


def records(level, map_, m):
    """The store keys a finished run must leave, with the least value each."""
    carrots, total, cups, lives = (int(m.group(i)) for i in (3, 4, 5, 6))
    key = lambda name, mm=map_: "%s%d%d" % (name, level, mm)
    want = {key("best"): 250, key("map", map_ + 1): 1}
    if cups == 4:
        want[key("cup")] = 1
    if lives == 3:
        want[key("life")] = 1
    if carrots == total:
        want[key("carrot")] = 1
    return want


def kill_soak(args):
    rng = random.Random(args.seed)
    store = os.path.join(args.dir, "prefs.db")
    problems, want = [], {}
    finished = killed = late = runs = 0
    finished_carrots = logged_carrots = 0
    started = time.monotonic()

    # One run left alone first: its records and carrots count too.
    proc, out, err = start(args.game, store, 0, 0, 1, args.dir, "calibrate")
    t0 = time.monotonic()
    proc.wait()
    run_time = time.monotonic() - t0
    m, _ = collect(out, err)
    if not m:
        return ["the calibration run printed no result"], {}
    total = read_store(store).get("carrot", 0)
    expected = total
    want.update(records(0, 0, m))

    while killed < args.kills and runs < args.kills * 3:
        runs += 1
        level, map_, seed = rng.randrange(3), rng.randrange(10), rng.randrange(1, 1000)
        tag = "run%03d" % runs
        proc, out, err = start(args.game, store, level, map_, seed, args.dir, tag)
        if not wait_or_kill(proc, err.name, rng):
            proc.send_signal(signal.SIGKILL)
            proc.wait()
        m, log = collect(out, err)
        after = read_store(store).get("carrot", 0)
        lines = [int(n) for n in TOTAL.findall(log)]
        if proc.returncode == -signal.SIGKILL:
            killed += 1
            logged_carrots += len(lines)
            if after == expected + len(lines) + 1:
                late += 1  # committed, killed before its line
            elif after != expected + len(lines):
                problems.append("%s (killed, map %d%d): total %d, expected %d + %d logged"
                                % (tag, level, map_, after, expected, len(lines)))
        elif m:
            finished += 1
            carrots = int(m.group(3))
            finished_carrots += carrots
            if after != expected + carrots or len(lines) != carrots:
                problems.append("%s (map %d%d): total %d, expected %d + %d reported (%d lines)"
                                % (tag, level, map_, after, expected, carrots, len(lines)))
            for k, v in records(level, map_, m).items():
                want[k] = max(want.get(k, 0), v)
        else:
            problems.append("%s (map %d%d): exit %d without a result" % (tag, level, map_, proc.returncode))
        # Runs one at a time: the last total a run logged is what the store holds.
        if lines and lines[-1] != after - (1 if after == expected + len(lines) + 1 else 0):
            problems.append("%s: its last line says %d, the store %d" % (tag, lines[-1], after))
        expected = after

    check = integrity(store)
    if check != "ok":
        problems.append("integrity_check: " + check)
    final = read_store(store)
    for k, v in sorted(want.items()):
        if final.get(k, 0) < v:
            problems.append("record %s is %s, a finished run wrote at least %d" % (k, final.get(k), v))
    if killed < args.kills:
        problems.append("only %d kills" % killed)
    grand = total + finished_carrots + logged_carrots + late
    if final.get("carrot", 0) != grand:
        problems.append("carrot total %d, runs account for %d" % (final.get("carrot", 0), grand))
    figures = {"runs": runs + 1, "kills": killed, "finished": finished + 1, "carrot total": final.get("carrot", 0),
               "carrots reported by finished runs": total + finished_carrots,
               "carrots logged by killed runs": logged_carrots, "late commits": late,
               "records checked": len(want), "seconds": round(time.monotonic() - started, 1),
               "seconds for the first run": round(run_time, 2)}
    return problems, figures


def concurrent(args):
    rng = random.Random(args.seed)
    store = os.path.join(args.dir, "prefs.db")
    problems = []
    reported = starts = 0
    started = time.monotonic()
    for r in range(args.rounds):
        procs = []
        for i in range(args.instances):
            level, map_ = rng.randrange(3), rng.randrange(10)
            procs.append(start(args.game, store, level, map_, rng.randrange(1, 1000), args.dir, "r%di%d" % (r, i)))
        for i, (proc, out, err) in enumerate(procs):
            try:
                proc.wait(timeout=300)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                problems.append("round %d instance %d: still running after 300 s" % (r, i))
            starts += 1
            m, log = collect(out, err)
            if not m:
                problems.append("round %d instance %d: exit %d without a result" % (r, i, proc.returncode))
                continue
            reported += int(m.group(3))
            for line in log.splitlines():
                if line.startswith("Preference store") and any(t in line for t in STORE_TROUBLE):
                    problems.append("round %d instance %d: %s" % (r, i, line))
        total = read_store(store).get("carrot", 0)
        if total != reported:
            problems.append("after round %d: carrot total %d, instances reported %d" % (r, total, reported))
    check = integrity(store)
    if check != "ok":
        problems.append("integrity_check: " + check)
    figures = {"instances": args.instances, "rounds": args.rounds, "starts": starts, "carrots reported": reported,
               "carrot total": read_store(store).get("carrot", 0), "seconds": round(time.monotonic() - started, 1)}
    return problems, figures


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("mode", choices=["kill", "concurrent"])
    p.add_argument("--game", required=True)
    p.add_argument("--dir", required=True, help="scratch folder, emptied first")
    p.add_argument("--kills", type=int, default=50)
    p.add_argument("--instances", type=int, default=7)
    p.add_argument("--rounds", type=int, default=6)
    p.add_argument("--seed", type=int, default=1)
    args = p.parse_args()
    shutil.rmtree(args.dir, ignore_errors=True)
    os.makedirs(args.dir)
    problems, figures = (kill_soak if args.mode == "kill" else concurrent)(args)
    for k, v in figures.items():
        print("%s: %s" % (k, v))
    for line in problems:
        print("FAIL " + line)
    if not problems:
        shutil.rmtree(args.dir, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
