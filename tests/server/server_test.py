#!/usr/bin/env python3
"""meadowdash-server against a real PostgreSQL: a private cluster in a
temporary folder, made and stopped by each group (also when it fails).

  server_test.py GROUP --server BIN --game BIN --dir DIR

Groups: players, verify, sandbox, boards, limits, replica, kill, restart, serve (no database).
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CLUSTER = os.path.join(ROOT, "tools", "server", "pg_cluster.sh")
GAME_ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


class Cluster:
    def __init__(self, folder):
        self.dir = os.path.join(folder, "pg")
        self.elsewhere = None
        # A unix socket's path has room for about 100 bytes.
        if len(self.dir) > 70:
            self.elsewhere = tempfile.mkdtemp(prefix="md-pg-")
            os.chmod(self.elsewhere, 0o711)
            self.dir = os.path.join(self.elsewhere, "pg")
        env = dict(os.environ, MD_PG_FSYNC="off")
        self.env = env
        self.url = subprocess.check_output([CLUSTER, "start", self.dir, "meadowdash", "trust"], env=env, text=True).strip()

    def sql(self, query):
        return subprocess.check_output(["psql", self.url, "-Atc", query], text=True).strip()

    def restart(self):
        subprocess.check_call([CLUSTER, "restart", self.dir], env=self.env)

    def stop(self):
        subprocess.call([CLUSTER, "stop", self.dir], env=self.env)
        if self.elsewhere:
            shutil.rmtree(self.elsewhere, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, args, folder, name, extra):
        self.port = free_port()
        work = os.path.join(folder, "work-" + name)
        os.makedirs(work, exist_ok=True)
        os.chmod(work, 0o1777)
        self.log_path = os.path.join(folder, name + ".log")
        self.log = open(self.log_path, "w")
        # Generous limits unless a group sets its own (later flags win).
        roomy = ["--signup-burst", "1000", "--read-burst", "100000", "--read-rate", "100000"]
        cmd = [args.server, "--port", str(self.port), "--work-dir", work, "--game", args.game] + roomy + extra
        self.proc = subprocess.Popen(cmd, stdout=self.log, stderr=subprocess.STDOUT)
        self.base = "http://127.0.0.1:%d" % self.port

    def wait_up(self):
        for _ in range(300):
            if self.proc.poll() is not None:
                raise RuntimeError("server ended: " + open(self.log_path).read())
            try:
                if call(self, "GET", "/v1/health")[0] == 200:
                    return self
            except OSError:
                pass
            time.sleep(0.1)
        raise RuntimeError("server did not come up")

    # `with Server(...) as srv:` waits until it answers and stops it at the
    # block's end, also when the block fails or it never came up.
    def __enter__(self):
        try:
            return self.wait_up()
        except BaseException:
            self.stop(signal.SIGKILL)
            raise

    def __exit__(self, *exc):
        self.stop()

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def text(self):
        return open(self.log_path).read()


def call(server, method, path, body=None, token=None, raw=None, headers=None):
    data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
    req = urllib.request.Request(server.base + path, method=method, data=data)
    if data is not None:
        req.add_header("Content-Type", "application/json")
    if token:
        req.add_header("Authorization", "Bearer " + token)
    for k, v in (headers or {}).items():
        req.add_header(k, v)
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return r.status, r.read(), dict(r.headers)
    except urllib.error.HTTPError as e:
        return e.code, e.read(), dict(e.headers)


def jcall(*a, **k):
    status, body, headers = call(*a, **k)
    try:
        return status, json.loads(body), headers
    except ValueError:
        return status, {"raw": body.decode(errors="replace")}, headers


def new_player(server, name="Runner"):
    s, b, _ = jcall(server, "POST", "/v1/players", {"name": name})
    assert s == 201, (s, b)
    return b["id"], b["token"]


def record(args, folder, name, *autoplay):
    """A bot's run of map 0 0 recorded; returns (text, verify line's fields)."""
    path = os.path.join(folder, name + ".input")
    store = os.path.join(folder, name + ".db")
    subprocess.run([args.game, "--headless", "--seed", "1", "--record", path, "--prefs", store, "--autoplay", "0", "0"]
                   + list(autoplay),
                   env=GAME_ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    out = subprocess.run([args.game, "--headless", "--replay", path, "--verify", "0", "0"], env=GAME_ENV,
                         capture_output=True, text=True, timeout=120).stdout
    line = [l for l in out.splitlines() if l.startswith("verify: finished")]
    fields = dict(kv.split("=") for kv in line[0].split()[2:]) if line else {}
    return open(path).read(), fields


def variant(text, k):
    """The same run with a key released after its finish: another file that replays the same."""
    lines = text.rstrip("\n").split("\n")
    end = int(lines[-1].split()[1])
    return "\n".join(lines[:-1] + ["%d 1 4 0 0 0" % (end + k), "end %d" % (end + k + 1)]) + "\n"


def cut(text, steps):
    """The recording of a run stopped after `steps` steps, end line and all."""
    lines = text.rstrip("\n").split("\n")
    events = [l for l in lines[:-1] if l.split()[0].isdigit() and int(l.split()[0]) < steps]
    head = [l for l in lines[:-1] if not l.split()[0].isdigit()]
    return "\n".join(head + events + ["end %d" % steps]) + "\n"


def submission(fields, recording, version, **over):
    s = {"level": 0, "map": 0, "recording": recording, "time_ms": int(fields["time_ms"]),
         "carrots": int(fields["carrots"].split("/")[0]), "cups": int(fields["cups"]), "skin": 0,
         "controls": "keys", "version": version}
    s.update(over)
    return s


def versions(server):
    _, b, _ = jcall(server, "GET", "/v1/maps")
    return {(m["level"], m["map"]): m["version"] for m in b["maps"]}


def wait_decided(server, run_id, timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        s, b, _ = jcall(server, "GET", "/v1/runs/%d" % run_id)
        if s == 200 and b["status"] != "queued":
            return b
        time.sleep(0.05)
    return {"status": "queued"}


# --- groups -----------------------------------------------------------------

def group_players(args, folder, cluster):
    with Server(args, folder, "api", ["--db", cluster.url, "--role", "api"]) as srv:
        # Names: trimmed, inner spaces made one; refused with a reason otherwise.
        for raw, status, want in [("  Ann   Lee ", 201, "Ann Lee"), ("Bo", 400, "3 to 16"), ("x" * 17, 400, "3 to 16"),
                                  ("Robert'); DROP TABLE players;--", 400, "only letters"), ("   ", 400, "3 to 16"),
                                  ("Zoë", 400, "only letters"), (42, 400, "name needs")]:
            s, b, _ = jcall(srv, "POST", "/v1/players", {"name": raw})
            check(s == status, "name %r: %s %s" % (raw, s, b))
            check(want in (b.get("name", "") if s == 201 else b.get("error", "")), "name %r answered %s" % (raw, b))
        s, b, _ = jcall(srv, "POST", "/v1/players", raw=b"{not json")
        check(s == 400 and "JSON" in b["error"], "bad JSON: %s %s" % (s, b))

        pid, token = new_player(srv, "Carla")
        # Only a hash of the token is kept.
        stored = cluster.sql("SELECT token_hash FROM players WHERE id = %d" % pid)
        check(stored == hashlib.sha256(token.encode()).hexdigest(), "the stored token is its hash")
        check(token not in cluster.sql("SELECT string_agg(name || token_hash, ',') FROM players"), "no token in the clear")

        s, b, _ = jcall(srv, "GET", "/v1/players/me", token=token)
        check(s == 200 and b == {"id": pid, "name": "Carla"}, "me: %s" % b)
        s, b, _ = jcall(srv, "PATCH", "/v1/players/me", {"name": " Carla  B "}, token=token)
        check(s == 200 and b["name"] == "Carla B", "rename: %s %s" % (s, b))
        s, b, _ = jcall(srv, "GET", "/v1/players/me", token=token)
        check(b.get("name") == "Carla B", "renamed: %s" % b)
        s, b, _ = jcall(srv, "PATCH", "/v1/players/me", {"name": "no!"}, token=token)
        check(s == 400, "bad rename refused: %s" % s)
        # Writes need a player's token.
        for tok, hdr in [(None, {}), ("0" * 64, {}), (None, {"Authorization": "Basic abc"}),
                         (token[:-1] + ("0" if token[-1] != "0" else "1"), {})]:
            s, b, _ = jcall(srv, "PATCH", "/v1/players/me", {"name": "Mallory"}, token=tok, headers=hdr)
            check(s == 401 and "token" in b["error"], "no or bad token: %s %s" % (s, b))
        check(cluster.sql("SELECT count(*) FROM players WHERE name = 'Mallory'") == "0", "nobody renamed without a token")
        # Unknown paths and methods answer plainly.
        for method, path, status in [("GET", "/v1/nothing", 404), ("GET", "/v1/runs/99999", 404),
                                     ("GET", "/v1/boards/7/1", 404), ("GET", "/v1/boards/0/1?controls=x'--", 400),
                                     ("GET", "/v1/boards/0/1?limit=0", 400), ("GET", "/v1/boards/0/1?limit=abc", 400)]:
            s, b, _ = jcall(srv, method, path)
            check(s == status and "error" in b, "%s %s: %s %s" % (method, path, s, b))


def group_verify(args, folder, cluster):
    with Server(args, folder, "all", ["--db", cluster.url, "--workers", "4", "--write-burst", "100"]) as srv:
        rec, f = record(args, folder, "perfect")
        check(f.get("time_ms"), "the bot's run finishes")
        walk, fw = record(args, folder, "walk", "--pilot", "human")
        v = versions(srv)
        check(v[(0, 0)] == hashlib.sha256(open(os.path.join(ROOT, "assets/resources/00.object.json"), "rb").read()).hexdigest(),
              "a map's version is the hash of its file")
        _, token = new_player(srv, "Verifier Fan")
        lines = rec.split("\n")
        mid = len(lines) // 2
        flipped = rec.replace(lines[mid], lines[mid][:1] + chr(ord(lines[mid][1]) ^ 1) + lines[mid][2:], 1) \
            if len(lines[mid]) > 2 else rec
        t = int(f["time_ms"])
        never = "meadowdash-input 2\nseed 1\nscreen 1920 1080\nend 100000000\n"
        rows = [
            ("a real finished run", submission(f, rec, v[(0, 0)]), 202, "verified", None),
            ("claimed one step faster", submission(f, variant(rec, 1), v[(0, 0)], time_ms=t - 17), 202, "refused",
             "time is %d ms, not the %d ms claimed" % (t, t - 17)),
            ("other carrots", submission(f, variant(rec, 2), v[(0, 0)], carrots=3), 202, "refused", "carrots, not 3"),
            ("other cups", submission(f, variant(rec, 3), v[(0, 0)], cups=0), 202, "refused", "cups, not 0"),
            ("another map", submission(f, variant(rec, 4), v[(0, 1)], map=1), 202, "refused",
             "finishes level 0 map 0, not the map it names"),
            ("truncated", submission(f, "\n".join(lines[:mid]) + "\n", v[(0, 0)]), 202, "refused", "does not finish"),
            ("byte-flipped", submission(f, flipped, v[(0, 0)]), 202, "refused",
             ("cannot be replayed", "does not finish", "time is", "carrots, not", "cups, not")),
            ("oversized", submission(f, rec + "#" * (1 << 20), v[(0, 0)]), 413, None, "larger than 1 MiB"),
            ("a run that does not finish", submission(fw, cut(walk, 900), v[(0, 0)]), 202, "refused",
             "does not finish"),
            ("a recording that never ends", submission(f, never, v[(0, 0)]), 202, "refused", "does not finish"),
            ("another version", submission(f, variant(rec, 5), "ab" * 32), 202, "refused", "made for another version"),
            ("not a recording", submission(f, "hello\n", v[(0, 0)]), 202, "refused", "cannot be replayed"),
            ("a format-1 file played by hand", submission(f, "meadowdash-input 1\nseed 1\nend 10\n", v[(0, 0)]), 202,
             "refused", "cannot be replayed"),
            ("time as a text", submission(f, variant(rec, 6), v[(0, 0)], time_ms="20783"), 400, None, "whole number"),
            ("no such skin", submission(f, variant(rec, 7), v[(0, 0)], skin=9), 400, None, "skin"),
            ("other controls", submission(f, variant(rec, 8), v[(0, 0)], controls="mind"), 400, None, "controls"),
        ]
        ids = {}
        for name, body, status, _, reason in rows:
            s, b, _ = jcall(srv, "POST", "/v1/runs", body, token=token)
            check(s == status, "%s: answered %s %s" % (name, s, b))
            if s == 202:
                ids[name] = b["id"]
            elif reason:
                check(reason in b.get("error", ""), "%s: reason %s" % (name, b))
        for name, _, _, state, reason in rows:
            if name not in ids:
                continue
            d = wait_decided(srv, ids[name])
            check(d["status"] == state, "%s: %s, not %s" % (name, d, state))
            if reason:
                got = d.get("reason", "")
                reasons = reason if isinstance(reason, tuple) else (reason,)
                check(any(r in got for r in reasons), "%s: reason %r" % (name, got))
        # The same recording again is the same run; another player's copy is refused.
        s, b, _ = jcall(srv, "POST", "/v1/runs", rows[0][1], token=token)
        check(s == 202 and b["id"] == ids[rows[0][0]] and b["status"] == "verified", "resubmission: %s %s" % (s, b))
        _, thief = new_player(srv, "Copycat")
        s, b, _ = jcall(srv, "POST", "/v1/runs", rows[0][1], token=thief)
        check(s == 409, "another player's recording: %s %s" % (s, b))
        check(cluster.sql("SELECT count(*) FROM runs") == str(len(ids)), "one row per recording")
        # The ghost is the server's own replay's, in the game's format: the
        # bytes the player's game kept in its store for that finish.
        s, g, h = call(srv, "GET", "/v1/runs/%d/ghost" % ids["a real finished run"])
        check(s == 200 and h.get("Content-Type") == "application/octet-stream", "ghost answered %s" % s)
        with sqlite3.connect(os.path.join(folder, "perfect.db")) as store:
            kept = store.execute("SELECT v FROM blobs WHERE k = 'ghost00'").fetchone()
        check(kept and g == kept[0] and len(g) > 1000, "the ghost is the run's own path (%d bytes)" % len(g))
        s, _, _ = call(srv, "GET", "/v1/runs/%d/ghost" % ids["other carrots"])
        check(s == 404, "a refused run has no ghost: %s" % s)
        # Nothing of the database's or the program's insides reaches an answer.
        for name in ids:
            _, b, _ = call(srv, "GET", "/v1/runs/%d" % ids[name])
            check(b"pqxx" not in b and b"ERROR" not in b and b"/work-" not in b, "%s: answer clean" % name)


def fake_game(folder, name, body):
    """A stand-in game: started with --serve-runs (as the verifier starts it)
    it answers "ready" and runs `body` for each run, in the run's folder with
    its output where the game's goes; else it runs `body` once."""
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/bash\n"
                "if [ \"$1\" = --serve-runs ]; then\n"
                "  echo ready 0\n"
                "  while IFS=$'\\t' read -r cmd cpu wall dir rest; do\n"
                "    (cd \"$dir\" && " + body + "\n) > \"$dir/output.txt\" 2>&1\n"
                "    printf 'done\\t1\\t%d\\t0\\t1000\\t0\\n' $?\n"
                "  done\n"
                "  exit 0\n"
                "fi\n" + body + "\n")
    os.chmod(path, 0o755)
    return path


def group_sandbox(args, folder, cluster):
    """The replay's process: its limits and its isolation, with stand-in games."""
    rec, f = record(args, folder, "perfect")
    probe = Server(args, folder, "probe", ["--db", cluster.url, "--role", "api"]).wait_up()
    v = versions(probe)
    _, token = new_player(probe, "Sandbox")
    port = probe.port
    line = "verify: finished level=0 map=0 time_ms=%s steps=1 carrots=%s cups=%s frames=1" % (
        f["time_ms"], f["carrots"], f["cups"])
    games = [
        ("spins", "while :; do :; done", "past its time limit"),
        ("sleeps", "read -t 1000 <> <(:)", "past its time limit"),
        ("crashes", "kill -SEGV $$", "crashed"),
        ("says nothing", "exit 0", "gave no result"),
        # No network: the server's own port is out of reach from the replay.
        ("reaches out", "if (exec 3<>/dev/tcp/127.0.0.1/%d) 2>/dev/null; then echo 'verify: the network is there'; "
                        "else echo '%s'; fi" % (port, line), None),
        # No environment but what the game needs.
        ("reads the environment", "[ -z \"$USER$LOGNAME$MD_SECRET\" ] && [[ $HOME == */replay-* ]] && "
                                  "[ \"$SDL_VIDEODRIVER\" = dummy ] && echo '%s'" % line,
         None),
    ]
    # Stopped by the wall clock while it computed, short of its CPU time: the
    # machine was busy, so the run is tried again, not refused.
    shared = os.path.join(folder, "busy")  # the replay runs as another user
    os.makedirs(shared, exist_ok=True)
    os.chmod(shared, 0o777)
    marker = os.path.join(shared, "once")
    busy = ("busy once", "if [ -e %s ]; then echo '%s'; else : > %s; while :; do for i in $(seq 3000); do :; done; "
                         "sleep 0.1; done; fi" % (marker, line, marker), None)
    # Nothing of the server's environment reaches the replay.
    os.environ["MD_SECRET"] = "x"
    k = 0

    def decide(srv, name, reason):
        nonlocal k
        k += 1
        s, b, _ = jcall(probe, "POST", "/v1/runs", submission(f, variant(rec, k), v[(0, 0)]), token=token)
        check(s == 202, "%s: submitted %s" % (name, s))
        start = time.time()
        d = wait_decided(probe, b["id"], timeout=60)
        took = time.time() - start
        want = "refused" if reason else "verified"
        check(d["status"] == want and (not reason or reason in d.get("reason", "")),
              "%s: %s (log: %s)" % (name, d, srv.text()[-500:]))
        if reason == "past its time limit":
            check(took < 30, "%s: stopped after %.1f s" % (name, took))

    try:
        # Warm: one started game forks every replay; cold: one start a replay.
        # The cold path shares the child's set-up: its own limits are what it adds.
        for mode in ("warm", "cold"):
            for name, body, reason in games if mode == "warm" else games[:3] + [busy]:
                tag = mode + "_" + name.replace(" ", "_")
                game = fake_game(folder, tag + ".sh", body)
                srv = Server(_args_with_game(args, game), folder, tag,
                             ["--db", cluster.url, "--role", "verify", "--workers", "1", "--verifier", mode])
                decide(srv, "%s, %s" % (mode, name), reason)
                srv.stop()
        # A started game that crashes takes only its run down: the next run
        # gets a fresh one, and the server goes on.
        shared = os.path.join(folder, "shared")
        os.makedirs(shared)
        os.chmod(shared, 0o1777)
        once = os.path.join(shared, "crashed-once")
        game = fake_game(folder, "crashes_once.sh",
                         "if [ -e %s ]; then echo '%s'; else : > %s; kill -SEGV $$; fi" % (once, line, once))
        srv = Server(_args_with_game(args, game), folder, "crashes_once", ["--db", cluster.url, "--role", "verify",
                                                                           "--workers", "1"])
        decide(srv, "the crash", "crashed")
        decide(srv, "the run after the crash", None)
        check(srv.proc.poll() is None, "the server outlived its game's crash")
        srv.stop()
    finally:
        probe.stop()


def group_serve(args, folder, cluster):
    """The game's --serve-runs, as a verifier's worker drives it: each run a
    fork with its own CPU and wall limits, the same result as a fresh start,
    and the served game unharmed by a run that overran."""
    rec, f = record(args, folder, "perfect")
    walk, fw = record(args, folder, "walk", "--pilot", "human")
    home = os.path.join(folder, "serve-home")
    os.makedirs(home)
    env = {"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "HOME": home, "TMPDIR": home}
    # The verifier's own options: no sounds decoded, yet the same replay as a fresh start with them.
    game = subprocess.Popen([args.game, "--serve-runs", "--headless", "--no-audio", "--assets", os.path.join(ROOT, "assets")],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, cwd=home)
    n = 0

    def run(cpu, wall, *extra, recording=None):
        nonlocal n
        n += 1
        d = os.path.join(folder, "run%d" % n)
        os.makedirs(d)
        argv = list(extra)
        if recording is not None:
            with open(os.path.join(d, "run.input"), "w") as out:
                out.write(recording)
            argv = ["--prefs", ":memory:", "--replay", os.path.join(d, "run.input"), "--verify", "0", "0", "--ghost",
                    os.path.join(d, "ghost.bin")] + argv
        start = time.time()
        game.stdin.write("\t".join(["run", str(cpu), str(wall), d] + argv) + "\n")
        game.stdin.flush()
        reply = game.stdout.readline().rstrip("\n").split("\t")
        took = time.time() - start
        out = open(os.path.join(d, "output.txt")).read() if os.path.exists(os.path.join(d, "output.txt")) else ""
        return reply, out, took, d

    def line(out):
        return [l for l in out.splitlines() if l.startswith("verify: ")][-1:]

    try:
        check(game.stdout.readline().startswith("ready "), "the served game says it is ready")
        cold = subprocess.run([args.game, "--headless", "--replay", os.path.join(folder, "perfect.input"), "--verify",
                               "0", "0", "--ghost", os.path.join(folder, "cold-ghost.bin")],
                              env=GAME_ENV, capture_output=True, text=True, timeout=120).stdout
        first, out, _, d = run(60, 120, recording=rec)
        check(first[:4] == ["done", "1", "0", "0"] and int(first[4]) > 0, "a replay: %s" % first)
        check(line(out) == line(cold) and line(out), "the same result as a fresh start: %s %s" % (line(out), line(cold)))
        check(open(os.path.join(d, "ghost.bin"), "rb").read() == open(os.path.join(folder, "cold-ghost.bin"), "rb").read(),
              "the same ghost as a fresh start")
        # Another run in between leaves nothing behind for the next.
        other, out, _, _ = run(60, 120, recording=walk)
        check(other[:2] == ["done", "1"] and line(out) and line(out)[0].startswith("verify: finished")
              and "time_ms=%s " % fw["time_ms"] in line(out)[0], "another recording: %s %s" % (other, line(out)))
        # Past its CPU: stopped by the kernel, counted as its own.
        spin, _, took, _ = run(1, 60, "--frames", "2000000000")
        check(spin[1] == "0" and spin[3] in ("9", "24") and spin[5] == "1" and int(spin[4]) >= 900000 and took < 20,
              "a run past its CPU: %s after %.1f s" % (spin, took))
        # Past its real time (it waits for a recording nobody writes): stopped here.
        fifo = os.path.join(folder, "nobody-writes")
        os.mkfifo(fifo)
        sleep, _, took, _ = run(30, 1.5, "--replay", fifo)
        check(sleep[1] == "0" and sleep[3] == "9" and sleep[5] == "1" and took < 10,
              "a run past its real time: %s after %.1f s" % (sleep, took))
        bad, _, _, _ = run("x", 1)
        check(bad[0].startswith("error"), "a line that is not a run: %s" % bad)
        again, out, _, _ = run(60, 120, recording=rec)
        check(again[:4] == ["done", "1", "0", "0"] and line(out) == line(cold), "still the same after them: %s" % again)
    finally:
        game.stdin.close()
        check(game.wait(20) == 0, "the served game ends with its input")


# Replaced per server by --game: the real game, so the argument order matters.
def _args_with_game(args, game):
    a = argparse.Namespace(**vars(args))
    a.game = game
    return a


def group_boards(args, folder, cluster):
    with Server(args, folder, "all", ["--db", cluster.url, "--workers", "4", "--write-burst", "100"]) as srv:
        v = versions(srv)[(0, 0)]
        walk, fw = record(args, folder, "walk", "--pilot", "human")
        perfect, fp = record(args, folder, "perfect")
        sprint, fs = record(args, folder, "sprint", "--pilot", "human", "--sprint")
        slow, mid, fast = int(fw["time_ms"]), int(fp["time_ms"]), int(fs["time_ms"])
        check(slow > mid > fast, "three times: %d %d %d" % (slow, mid, fast))

        def submit(token, text, fields, **over):
            s, b, _ = jcall(srv, "POST", "/v1/runs", submission(fields, text, v, **over), token=token)
            assert s == 202, (s, b)
            d = wait_decided(srv, b["id"])
            check(d["status"] == "verified", "verified: %s" % d)
            return b["id"]

        def board(query=""):
            s, b, _ = jcall(srv, "GET", "/v1/boards/0/0" + query)
            assert s == 200, (s, b)
            return [(e["name"], e["time_ms"]) for e in b["entries"]]

        # One entry per player, replaced only by an improvement.
        _, ann = new_player(srv, "Ann")
        submit(ann, walk, fw)
        check(board() == [("Ann", slow)], "first entry: %s" % board())
        best = submit(ann, perfect, fp)
        check(board() == [("Ann", mid)], "improved: %s" % board())
        submit(ann, variant(walk, 1), fw)
        check(board() == [("Ann", mid)], "a slower run changes nothing: %s" % board())
        s, b, _ = jcall(srv, "GET", "/v1/boards/0/0")
        check(b["entries"][0]["run"] == best, "the entry points at the best run")

        # Two of one player's runs decided at once: the better stays.
        _, bea = new_player(srv, "Bea")
        ids = []
        threads = [threading.Thread(target=lambda t=t, fields=fields: ids.append(
            jcall(srv, "POST", "/v1/runs", submission(fields, t, v), token=bea)[1]["id"]))
            for t, fields in [(variant(sprint, 2), fs), (variant(perfect, 3), fp)]]
        for th in threads:
            th.start()
        for th in threads:
            th.join()
        for i in ids:
            wait_decided(srv, i)
        check(sorted(board()) == sorted([("Ann", mid), ("Bea", fast)]), "concurrent: %s" % board())

        # Controls: a board of their own, and "any" keeps the best of all.
        _, cy = new_player(srv, "Cyd")
        submit(cy, variant(perfect, 4), fp, controls="touch")
        submit(cy, variant(walk, 5), fw, controls="controller")
        check(board("?controls=touch") == [("Cyd", mid)], "touch board: %s" % board("?controls=touch"))
        check(board("?controls=controller") == [("Cyd", slow)], "controller board")
        check(board("?controls=keys") == [("Bea", fast), ("Ann", mid)], "keys board: %s" % board("?controls=keys"))
        check(board() == [("Bea", fast), ("Ann", mid), ("Cyd", mid)], "any board, ties to the first: %s" % board())
        check(board("?limit=1") == [("Bea", fast)], "limit")
        # Each entry names the controls of its run, on the board of all of them too.
        s, b, _ = jcall(srv, "GET", "/v1/boards/0/0")
        check([(e["name"], e["controls"]) for e in b["entries"]] == [("Bea", "keys"), ("Ann", "keys"), ("Cyd", "touch")],
              "controls per entry: %s" % b["entries"])
        check(cluster.sql("SELECT count(*) FROM board_entries WHERE controls = 'any'") == "3", "one entry a player")

        # Rank and neighbours.
        more = []
        for k, name in enumerate(["Dee", "Eli", "Fay", "Gus", "Hal"]):
            _, tok = new_player(srv, name)
            submit(tok, variant(walk, 10 + k), fw)
            more.append(tok)
        s, b, _ = jcall(srv, "GET", "/v1/boards/0/0/me", token=more[2])  # Fay: the third walker, behind Bea, Ann and Cyd
        check(s == 200 and b["rank"] == 6, "Fay's rank: %s" % b)
        names = [(e["rank"], e["name"]) for e in b["entries"]]
        check([e["controls"] for e in b["entries"]][:1] == ["touch"], "controls around Fay: %s" % b["entries"])
        check(names == [(3, "Cyd"), (4, "Dee"), (5, "Eli"), (6, "Fay"), (7, "Gus"), (8, "Hal")],
              "around Fay: %s" % names)
        s, b, _ = jcall(srv, "GET", "/v1/boards/0/0/me", token=bea)
        check(b["rank"] == 1 and [e["name"] for e in b["entries"]][:2] == ["Bea", "Ann"], "Bea on top: %s" % b)
        s, b, _ = jcall(srv, "GET", "/v1/boards/0/1/me", token=bea)
        check(s == 200 and b["rank"] is None and b["entries"] == [], "no run on that map: %s" % b)
        s, b, _ = jcall(srv, "GET", "/v1/boards/0/0/me")
        check(s == 401, "me needs a token: %s" % s)
        # The boards read through the index.
        plan = cluster.sql("SET enable_seqscan = off; EXPLAIN SELECT * FROM board_entries WHERE level = 0 AND map = 0 "
                           "AND controls = 'any' ORDER BY time_ms, achieved_at, player_id LIMIT 10")
        check("board_entries_rank" in plan, "index used: %s" % plan)


def group_limits(args, folder, cluster):
    limits = ["--db", cluster.url, "--role", "api", "--queue-max", "2", "--write-burst", "3", "--write-rate", "0.01",
              "--signup-burst", "3", "--signup-rate", "0.01", "--read-burst", "30", "--read-rate", "0.01"]
    with Server(args, folder, "api", limits) as srv:
        rec, f = record(args, folder, "perfect")
        v = versions(srv)[(0, 0)]
        _, token = new_player(srv, "Limits")
        answers = [jcall(srv, "POST", "/v1/runs", submission(f, variant(rec, k), v), token=token) for k in range(4)]
        check([a[0] for a in answers[:2]] == [202, 202], "queued: %s" % [a[0] for a in answers])
        check(answers[2][0] == 503 and answers[2][2].get("Retry-After"), "the full queue answers 503: %s" % (answers[2],))
        check("queue is full" in answers[2][1].get("error", ""), "with a reason")
        check(answers[3][0] == 429 and int(answers[3][2].get("Retry-After", "0")) > 0,
              "past the token's rate: 429 %s" % (answers[3],))
        statuses = [jcall(srv, "POST", "/v1/players", {"name": "Many%d" % i})[0] for i in range(4)]
        check(statuses[:2] == [201, 201] and statuses[-1] == 429, "new players per address: %s" % statuses)
        statuses = [call(srv, "GET", "/v1/boards/0/0")[0] for _ in range(40)]
        check(200 in statuses and statuses[-1] == 429, "reads per address: %s" % statuses[-5:])
        # A body past the server's limit is refused before it is read whole.
        s, b, _ = jcall(srv, "POST", "/v1/players", raw=b"{" + b" " * (4 << 20) + b"}")
        check(s == 413, "a 4 MiB body: %s %s" % (s, b))
        # The limits are the database's, not a node's: a second API node on
        # it finds this token, this address and its sign-ups spent already.
        with Server(args, folder, "api2", limits) as other:
            s, b, h = jcall(other, "PATCH", "/v1/players/me", {"name": "Elsewhere"}, token=token)
            check(s == 429 and int(h.get("Retry-After", "0")) > 0, "the token's writes on another node: %s %s" % (s, b))
            check(jcall(other, "POST", "/v1/players", {"name": "Other Node"})[0] == 429, "sign-ups on another node")
            check(call(other, "GET", "/v1/boards/0/0")[0] == 429, "reads on another node")
            # A fresh token has its own writes, shared the same way: three in all, whichever node takes them.
            cluster.sql("DELETE FROM rate_limits WHERE scope = 'signup'")
            s, b, _ = jcall(other, "POST", "/v1/players", {"name": "Two Nodes"})
            check(s == 201, "a new player once sign-ups are free again: %s %s" % (s, b))
            fresh = b.get("token")
            renames = [jcall(node, "PATCH", "/v1/players/me", {"name": "Rename %d" % i}, token=fresh)[0]
                       for i, node in enumerate([srv, other, srv, other])]
            check(renames == [200, 200, 200, 429], "one token's writes across two nodes: %s" % renames)


def group_kill(args, folder, cluster):
    """A verifier killed with SIGKILL mid-job: the run is taken again and counted once."""
    with Server(args, folder, "api", ["--db", cluster.url, "--role", "api"]) as api:
        rec, f = record(args, folder, "perfect")
        v = versions(api)[(0, 0)]
        _, token = new_player(api, "Killed")
        shared = os.path.join(folder, "shared")
        os.makedirs(shared)
        os.chmod(shared, 0o1777)
        marker = os.path.join(shared, "started")
        # A replay that takes its time before it starts, so the kill lands mid-job.
        slow = fake_game(folder, "slow.sh", ": > %s; read -t 4 <> <(:); exec %s \"$@\"" % (marker, args.game))
        first = Server(_args_with_game(args, slow), folder, "verify1", ["--db", cluster.url, "--role", "verify"])
        s, b, _ = jcall(api, "POST", "/v1/runs", submission(f, rec, v), token=token)
        run = b["id"]
        for _ in range(300):
            if os.path.exists(marker):
                break
            time.sleep(0.05)
        check(os.path.exists(marker), "the first verifier started the replay")
        check(cluster.sql("SELECT status FROM runs WHERE id = %d" % run) == "queued", "queued while replayed")
        first.stop(signal.SIGKILL)
        second = Server(args, folder, "verify2", ["--db", cluster.url, "--role", "verify"])
        d = wait_decided(api, run)
        check(d["status"] == "verified", "taken again and verified: %s" % d)
        second.stop()
        check(cluster.sql("SELECT count(*) FROM board_entries") == "2", "one entry on each of its boards")
        check(cluster.sql("SELECT count(*) FROM runs") == "1", "one run")
        check(second.text().count("run %d verified" % run) == 1, "decided once")


def group_restart(args, folder, cluster):
    """PostgreSQL restarted under load: 503 meanwhile, reconnects, loses no accepted run."""
    with Server(args, folder, "all", ["--db", cluster.url, "--workers", "2", "--write-burst", "100000",
                                      "--write-rate", "100000"]) as srv:
        rec, f = record(args, folder, "perfect")
        v = versions(srv)[(0, 0)]
        _, token = new_player(srv, "Restart")
        accepted, statuses, stop = [], [], threading.Event()

        def load(offset):
            k = offset
            while not stop.is_set():
                try:
                    s, b, h = jcall(srv, "POST", "/v1/runs", submission(f, variant(rec, k), v), token=token)
                except OSError:
                    s, b, h = 0, {}, {}
                statuses.append(s)
                if s == 202:
                    accepted.append(b["id"])
                if s == 503:
                    check(h.get("Retry-After"), "503 says when to come back")
                k += 2
                time.sleep(0.1)

        threads = [threading.Thread(target=load, args=(i,)) for i in range(2)]
        for t in threads:
            t.start()
        time.sleep(1.0)
        before = len(accepted)
        cluster.restart()
        time.sleep(1.5)
        stop.set()
        for t in threads:
            t.join()
        check(before > 0 and len(accepted) > before, "accepted before and after: %d %d" % (before, len(accepted)))
        check(503 in statuses, "503 while it was down: %s" % sorted(set(statuses)))
        check(set(statuses) <= {202, 503}, "no other answer: %s" % sorted(set(statuses)))
        for i in accepted:
            d = wait_decided(srv, i, timeout=120)
            if not check(d["status"] == "verified", "run %d: %s" % (i, d)):
                break
        check(cluster.sql("SELECT count(*) FROM runs") == str(len(accepted)), "every accepted run kept, no other")


def group_replica(args, folder, cluster):
    """An API node whose --db is read-only (a replica's stand-in: a role that may only
    SELECT, its transactions read-only) starts with --no-migrate and serves reads."""
    with Server(args, folder, "primary", ["--db", cluster.url, "--role", "api"]) as primary:
        _, token = new_player(primary, "Replicated")
        cluster.sql("CREATE ROLE reader LOGIN; GRANT USAGE ON SCHEMA public TO reader; "
                    "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader; "
                    "ALTER ROLE reader SET default_transaction_read_only = on")
        reader = re.sub(r"user=[^&]*", "user=reader", cluster.url)
        check(reader != cluster.url, "a URL for the reader: " + reader)

        # Migrating needs the primary: a plain start on the replica says so and ends.
        refused = Server(args, folder, "migrates", ["--db", reader, "--role", "api"])
        try:
            code = refused.proc.wait(60)
        except subprocess.TimeoutExpired:
            code = None
        refused.stop()
        check(code == 1 and "--no-migrate" in refused.text(), "no start without --no-migrate: %s %s" %
              (code, refused.text()[-500:]))

        cluster.sql("DELETE FROM rate_limits WHERE scope = 'read'")
        with Server(args, folder, "replica", ["--db", reader, "--role", "api", "--no-migrate",
                                              "--limits-db", cluster.url]) as replica:
            s, b, _ = jcall(replica, "GET", "/v1/players/me", token=token)
            check(s == 200 and b.get("name") == "Replicated", "the replica reads the primary's player: %s %s" % (s, b))
            s, b, _ = jcall(replica, "GET", "/v1/boards/0/0")
            check(s == 200 and b.get("entries") == [], "a board from the replica: %s %s" % (s, b))
            # Writes belong to the primary's nodes: a plain refusal, no SQL text.
            s, b, _ = jcall(replica, "POST", "/v1/players", {"name": "Nowhere"})
            check(s == 503 and b.get("error") == "this server only reads the boards", "a write: %s %s" % (s, b))
            check(cluster.sql("SELECT count(*) FROM rate_limits WHERE scope = 'read'") != "0",
                  "its read limits are kept on the primary")
        # Without --limits-db the node's own limits decide, and its log says why.
        with Server(args, folder, "alone", ["--db", reader, "--role", "api", "--no-migrate"]) as alone:
            check(call(alone, "GET", "/v1/boards/0/0")[0] == 200, "reads with the limits kept by the node")
            check("read-only" in alone.text(), "said in its log")


GROUPS = {"players": group_players, "verify": group_verify, "sandbox": group_sandbox, "boards": group_boards,
          "limits": group_limits, "kill": group_kill, "restart": group_restart, "serve": group_serve,
          "replica": group_replica}
NO_DATABASE = {"serve"}


def run(groups, no_database=frozenset(), prefix=""):
    """The command line of a test script of groups: GROUP --server BIN --game BIN --dir DIR.
    Each group gets a folder of its own and, unless it needs none, a private
    cluster, stopped at its end, failed or not; the folder is kept on a failure."""
    p = argparse.ArgumentParser()
    p.add_argument("group", choices=sorted(groups))
    p.add_argument("--server", required=True)
    p.add_argument("--game", required=True)
    p.add_argument("--dir", required=True)
    args = p.parse_args()
    args.server, args.game, args.dir = (os.path.abspath(x) for x in (args.server, args.game, args.dir))
    os.makedirs(args.dir, exist_ok=True)
    folder = tempfile.mkdtemp(prefix=prefix + args.group + "-", dir=args.dir)
    # PostgreSQL and the server run as unprivileged users when we are root.
    os.chmod(folder, 0o711)
    cluster = None if args.group in no_database else Cluster(folder)
    try:
        groups[args.group](args, folder, cluster)
    except Exception as e:  # noqa: BLE001 - reported as a failure
        import traceback
        traceback.print_exc()
        failures.append(repr(e))
    finally:
        if cluster:
            cluster.stop()
    if failures:
        print("%d failed; logs in %s" % (len(failures), folder))
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(run(GROUPS, NO_DATABASE))
