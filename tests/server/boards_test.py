#!/usr/bin/env python3
"""The game's side of the online boards against the real server and a
private PostgreSQL (the set-up of server_test.py).

  boards_test.py GROUP --server BIN --game BIN --dir DIR

Groups:
  page     the server serves the page's files beside the API (--web).
  submit   a headless bot's finish is sent, verified by the server's replay of
           the game's own take of the attempt (the server's ghost is byte for
           byte the one the game kept), and its rank shown in the game.
  ghost    a player who chose the record's ghost races it: it is fetched from
           the board, drawn in the run (the screenshot differs from the same
           run without it) and named.
  offline  server away: two finishes wait in the store; server back: both are
           sent, each once, and the store's queue is empty.
  browse   the map selector's board shows both bots' entries with their rank
           and controls; under keys the touch entry is gone; the boards off,
           no board.
  pick     a row of the board picked (by a tap and the race button, then by
           the keys' focus) is the ghost raced on that map, blue and named,
           beside the own one; taken back by the same button; a picked run
           the server no longer has takes its pick back.
"""
import os
import shutil
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_test as st  # noqa: E402

check = st.check


def store(args, folder, name, online=True):
    """A player's store with the boards switched on (made by the game itself)."""
    path = os.path.join(folder, name + ".db")
    subprocess.run([args.game, "--headless", "--frames", "1", "--prefs", path], env=st.GAME_ENV,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
    with sqlite3.connect(path) as db:
        db.execute("INSERT OR REPLACE INTO prefs(k, v) VALUES ('online', ?)", (1 if online else 0,))
    return path


def pref(path, key):
    with sqlite3.connect(path) as db:
        row = db.execute("SELECT v FROM prefs WHERE k = ?", (key,)).fetchone()
    return row[0] if row else None


def play(args, prefs, server_url, level, map_, *extra):
    """A bot's run in a player's store; returns (result line, boards line, log)."""
    cmd = [args.game, "--headless", "--seed", "1", "--prefs", prefs, "--server", server_url,
           "--autoplay", str(level), str(map_)] + list(extra)
    p = subprocess.run(cmd, env=st.GAME_ENV, capture_output=True, text=True, timeout=120)
    lines = p.stdout.splitlines()
    result = next((l for l in lines if l.startswith("result:")), "")
    boards = next((l for l in lines if l.startswith("boards:")), "")
    return result, boards, p.stdout + p.stderr


def runs_of(cluster, name):
    return cluster.sql("SELECT r.level || ' ' || r.map || ' ' || r.status FROM runs r JOIN players p ON "
                       "p.id = r.player_id WHERE p.name = '%s' ORDER BY r.id" % name).split("\n")


def group_submit(args, folder, cluster):
    with st.Server(args, folder, "api", ["--db", cluster.url, "--workers", "2"]) as server:
        a = store(args, folder, "ann")
        result, boards, log = play(args, a, server.base, 0, 0)
        check(result.startswith("result: finished"), "the bot finishes: " + result)
        check(boards == "boards: #1 of 1", "the panel shows the rank: %r\n%s" % (boards, log[-3000:]))
        check(pref(a, "onlineQueueRuns") == 0, "nothing waits after the run was sent")
        name = cluster.sql("SELECT name FROM players")
        check(name.startswith("Bunny "), "the player signed up under a made-up name: " + name)
        check(runs_of(cluster, name) == ["0 0 verified"], "one run, verified: %s" % runs_of(cluster, name))
        # The board holds the time the game kept as its best.
        best = pref(a, "bestTime00")
        board = cluster.sql("SELECT time_ms FROM board_entries WHERE level = 0 AND map = 0 AND controls = 'any'")
        check(board == str(best), "the board's time is the game's: %s vs %s" % (board, best))
        # The server's replay ran the very run the player saw.
        run_id = int(cluster.sql("SELECT id FROM runs"))
        status, served, _ = st.call(server, "GET", "/v1/runs/%d/ghost" % run_id)
        with sqlite3.connect(a) as db:
            kept = db.execute("SELECT v FROM blobs WHERE k = 'ghost00'").fetchone()
        check(status == 200 and kept is not None and served == bytes(kept[0]),
              "the served ghost is the game's own (%d, %d vs %d bytes)" % (status, len(served), len(kept[0]) if kept else -1))

        # Another player, on touch: second on the board of all controls.
        b = store(args, folder, "ben")
        result, boards, _ = play(args, b, server.base, 0, 0, "--controls", "touch", "--pilot", "human",
                                 "--timing-ms", "0", "--sprint")
        check(result.startswith("result: finished"), "the touch bot finishes: " + result)
        check(boards in ("boards: #1 of 2", "boards: #2 of 2"), "ranked among two: %r" % boards)
        controls = cluster.sql("SELECT controls FROM runs ORDER BY id").split("\n")
        check(controls == ["keys", "touch"], "the second run went as touch: %s" % controls)

        # The same store once more: no new best, nothing sent again.
        result, boards, _ = play(args, a, server.base, 0, 0)
        check(boards == "boards: -", "a finish that is no new best sends nothing: %r" % boards)
        check(cluster.sql("SELECT count(*) FROM runs") == "2", "still two runs")

        # An assist on: the run is not sent, and the panel says why.
        with sqlite3.connect(a) as db:
            db.execute("INSERT OR REPLACE INTO prefs(k, v) VALUES ('practice', 1)")
            db.execute("DELETE FROM prefs WHERE k = 'bestTime00'")
        result, boards, _ = play(args, a, server.base, 0, 0)
        check("assists" in boards, "an assisted run is not sent: %r" % boards)
        check(cluster.sql("SELECT count(*) FROM runs") == "2", "still two runs after the assisted one")


def group_page(args, folder, cluster):
    site = os.path.join(folder, "site")
    os.makedirs(site)
    os.chmod(site, 0o755)
    for name, data in (("index.html", b"<!doctype html><title>Meadow Dash</title>"), ("meadowdash.wasm", b"\0asm")):
        with open(os.path.join(site, name), "wb") as f:
            f.write(data)
        os.chmod(os.path.join(site, name), 0o644)
    with st.Server(args, folder, "api", ["--db", cluster.url, "--web", site]) as server:
        status, body, headers = st.call(server, "GET", "/")
        check(status == 200 and b"Meadow Dash" in body, "the page at /: %d" % status)
        status, body, headers = st.call(server, "GET", "/meadowdash.wasm")
        check(status == 200 and headers.get("Content-Type") == "application/wasm", "the code as wasm: %s" % headers)
        status, body, _ = st.call(server, "GET", "/../boards_test.py")
        check(status == 404, "nothing outside the folder: %d" % status)
        status, body, _ = st.jcall(server, "GET", "/v1/boards/0/0")
        check(status == 200 and body.get("entries") == [], "the API beside it: %d %s" % (status, body))


def group_ghost(args, folder, cluster):
    with st.Server(args, folder, "api", ["--db", cluster.url, "--workers", "2"]) as server:
        a = store(args, folder, "ann")
        with sqlite3.connect(a) as db:
            db.execute("CREATE TABLE IF NOT EXISTS blobs(k TEXT PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID")
            db.execute("INSERT OR REPLACE INTO blobs(k, v) VALUES ('onlineName', ?)", (b"Ann Lee",))
        result, boards, _ = play(args, a, server.base, 0, 0)
        check(boards == "boards: #1 of 1", "the record is set: %r" % boards)
        shots = {}
        for choice in (0, 1):
            b = store(args, folder, "ben%d" % choice)
            with sqlite3.connect(b) as db:
                db.execute("INSERT OR REPLACE INTO prefs(k, v) VALUES ('onlineGhost', ?)", (choice,))
            shot = os.path.join(folder, "ghost%d.png" % choice)
            result, boards, log = play(args, b, server.base, 0, 0, "--pilot", "human", "--sprint", "--frames", "420",
                                       "--screenshot", shot)
            shots[choice] = open(shot, "rb").read() if os.path.exists(shot) else b""
            raced = "Racing the record of level 0 map 0: Ann Lee" in log
            check(raced == (choice == 1), "the record raced only when chosen (%d): %s" % (choice, log[-1500:]))
        check(shots[0] and shots[1] and shots[0] != shots[1], "the record's ghost is drawn in the run")


def group_offline(args, folder, cluster):
    c = store(args, folder, "cat")
    down = "http://127.0.0.1:%d" % st.free_port()
    for level, map_ in ((0, 0), (0, 1)):
        result, boards, log = play(args, c, down, level, map_)
        check(result.startswith("result: finished"), "finishes offline: " + result)
        check(boards == "boards: Boards offline: the run will be sent later", "offline is said: %r" % boards)
        check(log.count("Boards offline") <= 2, "said once, not every try")
    check(pref(c, "onlineQueueRuns") == 2, "two runs wait in the store: %s" % pref(c, "onlineQueueRuns"))

    with st.Server(args, folder, "api", ["--db", cluster.url, "--workers", "2"]) as server:
        # The next session, server back: a run that sets no new best, while
        # the queue goes out in the menu and the run.
        result, boards, log = play(args, c, server.base, 0, 0)
        check(pref(c, "onlineQueueRuns") == 0, "the queue is empty: %s\n%s" % (pref(c, "onlineQueueRuns"), log[-2000:]))
        name = cluster.sql("SELECT name FROM players")
        got = runs_of(cluster, name)
        check(sorted(r.rsplit(" ", 1)[0] for r in got) == ["0 0", "0 1"], "both runs sent once each: %s" % got)
        for run_id in cluster.sql("SELECT id FROM runs").split("\n"):
            check(st.wait_decided(server, int(run_id))["status"] == "verified", "run %s verified" % run_id)


def clock(ms):
    """The game's clock text of a time (RunRecords::ClockText)."""
    cs = int(ms / 10 + 0.5)
    return "%02d:%02d.%02d" % (cs // 6000, (cs // 100) % 60, cs % 100)


def group_browse(args, folder, cluster):
    with st.Server(args, folder, "api", ["--db", cluster.url, "--workers", "2"]) as server:
        a = store(args, folder, "ann")
        result, boards, _ = play(args, a, server.base, 0, 0)
        check(boards == "boards: #1 of 1", "the keys bot is ranked: %r" % boards)
        b = store(args, folder, "ben")
        result, boards, _ = play(args, b, server.base, 0, 0, "--controls", "touch", "--pilot", "human",
                                 "--timing-ms", "0", "--sprint")
        check(boards.startswith("boards: #"), "the touch bot is ranked: %r" % boards)
        status, body, _ = st.call(server, "GET", "/v1/boards/0/0")
        import json
        entries = json.loads(body)["entries"]
        check([e["controls"] for e in sorted(entries, key=lambda e: e["rank"])].count("touch") == 1,
              "one touch entry: %s" % entries)
        line = {e["controls"]: "%d. %s  %s  %s" % (e["rank"], e["name"], clock(e["time_ms"]), e["controls"])
                for e in entries}
        mine = next(e for e in entries if e["controls"] == "keys")
        top = "Canvas/MapSelector/Content/Board/"
        rows = sorted(entries, key=lambda e: e["rank"])
        shot = os.path.join(folder, "board.png")
        # Ann's store opens the map selector's board: both entries with their
        # controls, her rank; under keys the touch entry is gone.
        script = os.path.join(folder, "browse.mds")
        with open(script, "w") as f:
            f.write("\n".join([
                "boot", "seconds 0.2", "click Canvas/Title/PlayButton", "seconds 2.2",
                "click Canvas/LevelSelector/Content/Level0", "seconds 1.5",
                "expect-object Canvas/MapSelector/Content/BoardButton active",
                "click Canvas/MapSelector/Content/BoardButton", "seconds 20",
                "expect-object %sPanel active" % top,
                "expect-text %sMap:UIText.text Level 1, map 1" % top,
                "expect-text %sTop0:UIText.text %s" % (top, line[rows[0]["controls"]]),
                "expect-text %sTop1:UIText.text %s" % (top, line[rows[1]["controls"]]),
                "expect-text %sRank:UIText.text Your rank: %d of 2" % (top, mine["rank"]),
                "expect-text %sAround%d:UIText.text %s" % (top, mine["rank"] - 1, line["keys"]),
                "screenshot " + shot,
                "click %sFilter" % top, "seconds 20",
                "expect-text %sFilter/Label:UIText.text Keys" % top,
                "expect-text %sTop0:UIText.text 1. %s  %s  keys" % (top, mine["name"], clock(mine["time_ms"])),
                "expect-text %sTop1:UIText.text" % top,
                "expect-text %sRank:UIText.text Your rank: 1 of 1" % top,
                # The next map: nobody's time there yet.
                "click %sNext" % top, "seconds 20",
                "expect-text %sMap:UIText.text Level 1, map 2" % top,
                "expect-text %sTop0:UIText.text" % top,
                "expect-text %sRank:UIText.text No time of yours here yet" % top,
                "expect-text %sStatus:UIText.text No times on this board yet" % top,
                "key tap Escape", "frames 2",
                "expect-object %sPanel inactive" % top,
                "expect-object Canvas/MapSelector active", ""]))
        p = subprocess.run([args.game, "--headless", "--prefs", a, "--server", server.base, "--script", script],
                           env=st.GAME_ENV, capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, "the selector's board: %s" % (p.stdout + p.stderr)[-3000:])
        check(os.path.getsize(shot) > 0, "the board's screenshot")
        if os.environ.get("MD_BOARD_SHOT"):
            shutil.copy(shot, os.environ["MD_BOARD_SHOT"])

        # The boards off: the selector has no board button and asks nothing.
        with sqlite3.connect(a) as db:
            db.execute("INSERT OR REPLACE INTO prefs(k, v) VALUES ('online', 0)")
        with open(script, "w") as f:
            f.write("\n".join(["boot", "seconds 0.2", "click Canvas/Title/PlayButton", "seconds 2.2",
                               "click Canvas/LevelSelector/Content/Level0", "seconds 1.5",
                               "expect-object Canvas/MapSelector/Content/BoardButton inactive",
                               "call Canvas/MapSelector OpenBoard", "seconds 5",
                               "expect-object %sPanel inactive" % top, ""]))
        p = subprocess.run([args.game, "--headless", "--prefs", a, "--server", server.base, "--script", script],
                           env=st.GAME_ENV, capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, "the boards off: %s" % (p.stdout + p.stderr)[-3000:])


def named_store(args, folder, name, shown):
    path = store(args, folder, name)
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE IF NOT EXISTS blobs(k TEXT PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID")
        db.execute("INSERT OR REPLACE INTO blobs(k, v) VALUES ('onlineName', ?)", (shown.encode(),))
    return path


def group_pick(args, folder, cluster):
    server = st.Server(args, folder, "api", ["--db", cluster.url, "--workers", "2"]).wait_up()
    try:
        result, boards, _ = play(args, named_store(args, folder, "ann", "Ann Lee"), server.base, 0, 0)
        check(boards == "boards: #1 of 1", "Ann is ranked: %r" % boards)
        result, boards, _ = play(args, named_store(args, folder, "ben", "Ben Ray"), server.base, 0, 0,
                                 "--controls", "touch", "--pilot", "human", "--timing-ms", "0", "--sprint")
        check(boards.startswith("boards: #"), "Ben is ranked: %r" % boards)
        import json
        rows = sorted(json.loads(st.call(server, "GET", "/v1/boards/0/0")[1])["entries"], key=lambda e: e["rank"])
        check([e["name"] for e in rows] in (["Ann Lee", "Ben Ray"], ["Ben Ray", "Ann Lee"]), "both on the board: %s" % rows)
        line = ["%d. %s  %s  %s" % (e["rank"], e["name"], clock(e["time_ms"]), e["controls"]) for e in rows]
        ben = next(i for i, e in enumerate(rows) if e["name"] == "Ben Ray")
        ann = 1 - ben

        c = named_store(args, folder, "cat", "Cat Fox")
        top = "Canvas/MapSelector/Content/Board/"
        shot = os.path.join(folder, "board-pick.png")
        races = "expect-text %sStatus:UIText.text On this map you race %%s's ghost" % top
        script = os.path.join(folder, "pick.mds")
        with open(script, "w") as f:
            f.write("\n".join([
                "boot", "seconds 0.2", "click Canvas/Title/PlayButton", "seconds 2.2",
                "click Canvas/LevelSelector/Content/Level0", "seconds 1.5",
                "click Canvas/MapSelector/Content/BoardButton", "seconds 20",
                "expect-text %sTop%d:UIText.text %s" % (top, ben, line[ben]),
                # The top row is selected as the board opens.
                "expect-text %sRace/Label:UIText.text Race this ghost" % top,
                "expect-text %sStatus:UIText.text" % top,
                # A tap selects Ben's row; the race button picks it.
                "click %sTop%d" % (top, ben),
                "expect-object %sFocus active" % top,
                "expect-text %sRace/Label:UIText.text Race this ghost" % top,
                "click %sRace" % top, "frames 2",
                "expect-text %sTop%d:UIText.text \u25b6 %s" % (top, ben, line[ben]),
                races % "Ben Ray",
                "expect-text %sRace/Label:UIText.text Stop racing this ghost" % top,
                "screenshot " + shot,
                # The keys: to Ann's row and Return picks her instead; Return again takes it back.
                "key tap %s" % ("Up" if ann < ben else "Down"), "key tap Return", "frames 2",
                races % "Ann Lee",
                "expect-text %sTop%d:UIText.text %s" % (top, ben, line[ben]),
                "key tap Return", "frames 2",
                "expect-text %sStatus:UIText.text" % top,
                "expect-text %sTop%d:UIText.text %s" % (top, ann, line[ann]),
                # To Ben's row, across to the race button (Cat has no rank, so no rows there), Return.
                "key tap %s" % ("Down" if ann < ben else "Up"), "key tap Right", "key tap Return", "frames 2",
                races % "Ben Ray",
                # Up to the filter, left to the next map's arrow: Return steps the map, and back.
                "key tap Up", "key tap Left", "key tap Return", "frames 2",
                "expect-text %sMap:UIText.text Level 1, map 2" % top,
                "key tap Left", "key tap Return", "seconds 20",
                "expect-text %sMap:UIText.text Level 1, map 1" % top,
                races % "Ben Ray",
                "key tap Escape", "frames 2",
                "expect-object %sPanel inactive" % top, ""]))
        p = subprocess.run([args.game, "--headless", "--prefs", c, "--server", server.base, "--script", script],
                           env=st.GAME_ENV, capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, "picking on the board: %s" % (p.stdout + p.stderr)[-3000:])
        check(pref(c, "onlinePick00") == rows[ben]["run"], "the pick is kept: %s" % pref(c, "onlinePick00"))
        if os.environ.get("MD_PICK_BOARD_SHOT"):
            shutil.copy(shot, os.environ["MD_PICK_BOARD_SHOT"])

        # Cat's runs race Ben's ghost: the first alone (she has no best yet),
        # the second beside her own.
        result, boards, log = play(args, c, server.base, 0, 0, "--pilot", "human", "--timing-ms", "0", "--sprint")
        check("Racing the picked ghost of level 0 map 0: Ben Ray" in log, "Ben's ghost raced: %s" % log[-1500:])
        check(boards.startswith("boards: #"), "Cat's run is ranked too: %r" % boards)
        run_shot = os.path.join(folder, "pick-run.png")
        result, boards, log = play(args, c, server.base, 0, 0, "--pilot", "human", "--sprint", "--frames", "700",
                                   "--screenshot", run_shot)
        check("Racing the picked ghost of level 0 map 0: Ben Ray" in log, "raced again: %s" % log[-1500:])
        check(os.path.exists(run_shot), "the run's screenshot")
        if os.environ.get("MD_PICK_RUN_SHOT"):
            shutil.copy(run_shot, os.environ["MD_PICK_RUN_SHOT"])

        # A pick of a run the server does not have goes, with a line in the log.
        with sqlite3.connect(c) as db:
            db.execute("INSERT OR REPLACE INTO prefs(k, v) VALUES ('onlinePick00', 99999)")
        result, boards, log = play(args, c, server.base, 0, 0)
        check("run 99999 did not come" in log and "Racing the picked ghost" not in log,
              "a missing run is not raced: %s" % log[-1500:])
        check(pref(c, "onlinePick00") == 0, "its pick is gone: %s" % pref(c, "onlinePick00"))
    finally:
        server.stop()


GROUPS = {"page": group_page, "submit": group_submit, "ghost": group_ghost, "offline": group_offline,
          "browse": group_browse, "pick": group_pick}


if __name__ == "__main__":
    sys.exit(st.run(GROUPS, prefix="boards-"))
