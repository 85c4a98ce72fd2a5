"""Writes docs/maps.md for build_maps.py --docs: how maps are made, a picture of each
level's look and a table of the thirty maps with the autoplay bot's results."""
import json
import os
import re
import subprocess
import tempfile

RUN_SPEED = 5.0


def binary(root):
    return os.path.join(root, "build", "meadowdash")


def help_text(root):
    try:
        r = subprocess.run([binary(root), "--help"], capture_output=True, text=True, timeout=20)
        return r.stdout + r.stderr
    except (OSError, subprocess.SubprocessError):
        return ""


def gameplay_is_real(root):
    try:
        with open(os.path.join(root, "assets", "scenes", "Gameplay.json")) as f:
            return '"GameManager"' in f.read()
    except OSError:
        return False


def level_shots(root):
    """One screenshot per level: the real gameplay scene when it is there (map 0 of the level,
    a few seconds into the run), else the map content alone through the preview tool."""
    out = {}
    docs = os.path.join(root, "docs")
    if gameplay_is_real(root):
        lines = []
        for lvl in range(3):
            lines += [f"set-field Menu1.selectedLevel {lvl}", "set-field Menu1.selectedMap 0", "load Gameplay",
                      "seconds 3", "call PlayerController StartSprint", "call PlayerController StopSprint",
                      "seconds 2.5", f"screenshot {docs}/maps-level{lvl}.png"]
        with tempfile.NamedTemporaryFile("w", suffix=".mds", delete=False) as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([binary(root), "--headless", "--seed", "1", "--size", "960x540", "--script", f.name],
                       capture_output=True, text=True, timeout=300)
        os.unlink(f.name)
        kind = "gameplay"
    else:
        for lvl in range(3):
            tmp = tempfile.mkdtemp(prefix="mdshot")
            subprocess.run(["python3", os.path.join(root, "tools", "maps", "preview.py"), f"{lvl}0", "--at", "12",
                            "--out", tmp], capture_output=True, text=True, timeout=120)
            src = os.path.join(tmp, f"{lvl}0_00.png")
            if os.path.exists(src):
                os.replace(src, os.path.join(docs, f"maps-level{lvl}.png"))
        kind = "preview"
    for lvl in range(3):
        if os.path.exists(os.path.join(docs, f"maps-level{lvl}.png")):
            out[lvl] = f"maps-level{lvl}.png"
    return out, kind


HARD_FRAME = {0: 1500, 1: 2900, 2: 2900}  # steps from the process start, the menu walk included


def hard_shots(root):
    """The hardest map of each level (map 9) part way into a bot run, at a frame that shows
    its obstacles."""
    out = {}
    if "--autoplay" not in help_text(root):
        return out
    for lvl in range(3):
        name = f"maps-hard{lvl}.png"
        subprocess.run([binary(root), "--headless", "--autoplay", str(lvl), "9", "--seed", "1", "--frames", str(HARD_FRAME[lvl]),
                        "--size", "960x540", "--screenshot", os.path.join(root, "docs", name)],
                       capture_output=True, text=True, timeout=300)
        if os.path.exists(os.path.join(root, "docs", name)):
            out[lvl] = name
    return out


RESULT = re.compile(r"result: (finished|game over) frames=(\d+) carrots=(\d+)/(\d+) cups=(\d+) lives=(\d+)")


def bot_results(root, names, controls="keys"):
    if "--autoplay" not in help_text(root) or (controls != "keys" and "--controls" not in help_text(root)):
        return {}
    res = {}
    for name in names:
        try:
            r = subprocess.run([binary(root), "--headless", "--autoplay", name[0], name[1], "--seed", "1",
                                "--controls", controls], capture_output=True, text=True, timeout=600)
            m = RESULT.search(r.stdout)
        except subprocess.SubprocessError:
            m = None
        res[name] = m.groups() if m else None
    return res


def load(root, name):
    try:
        with open(os.path.join(root, "docs", name)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


PLAYERS = ["keys-walk", "keys-sprint", "touch-walk", "touch-sprint"]


def for_people(root):
    """The section on how hard the maps are for a person: jump windows and the human pilot, for
    each of the four players (keys or touch, walking or sprinting)."""
    win = load(root, "maps-windows.json") or {}
    curve = load(root, "maps-curve.json") or {}
    players = curve.get("players", {})
    timings = [str(t) for t in curve.get("timings", [])]
    L = ["## How hard each map is for a player\n"]
    L.append("The bot's perfect pilot says nothing about how hard a map is for a person. Two measures do, each for "
             "the four players: the keys (the A key's jump, 13.5 up within 0.3 of a bridge) or touch (the on-screen "
             "button's, 12 up within 0.2), walking or sprinting.\n")
    L.append("- **The human pilot** (`meadowdash --headless --autoplay L M --pilot human --timing-ms MS [--sprint] "
             "[--controls touch] --seed S`): the bot's run model with a player's limits. It holds one speed (walking "
             "unless `--sprint`), sees only up to the screen's right edge, aims at the middle of the stretch of press "
             "times that get past the next obstacle (a frame later than its model's stretch, which sits that much "
             "early against the game's), presses off that aim by a Gaussian error of MS (seeded by S) and "
             "never sooner than 200 ms after the obstacle came into view. `tools/difficulty/human_curve.py --players` "
             "plays every map with seeds 1..N for each player and gives P(no death) (finished with every life) and "
             "P(finish) (finished with any life left). 50 ms is a practised player who knows the map, 80 ms a casual one.")
    L.append("- **Timing windows** (`tools/difficulty/press_windows.py`, `docs/maps-windows.json`): a player's line "
             "is the human pilot with no error (`--timing-ms 0`), recorded. Each of its presses, with its release, is "
             "moved alone, earlier and later, and the recording replayed in the game (cut two presses on); the "
             "window is the stretch of press frames, the line's own included, from which no life is lost (each edge "
             "found by halving, up to 30 frames a side). `maps.jump_windows` runs it on the two touch lines of every "
             "map: a line that loses a life, or a press whose window is under 4 frames, fails the map. "
             "(`tools/maps/windows.py` steps the same run from the map's geometry alone; the builder sizes the gaps "
             "with it.)\n")
    L.append("To measure again (the plot needs matplotlib, which Debian's python3-matplotlib gives `/usr/bin/python3`; "
             "`--from-json docs/maps-curve.json` draws a measured curve without running it), then rewrite this page:\n")
    L.append(f"    python3 tools/difficulty/human_curve.py --players --seeds {curve.get('seeds', 30)} "
             "--json docs/maps-curve.json --plot docs/maps-curve.png")
    L.append("    python3 tools/difficulty/press_windows.py --json docs/maps-windows.json")
    L.append("    python3 tools/maps/build_maps.py --docs\n")
    if players:
        L.append(f"{curve.get('seeds')} seeded attempts per map, player and timing:\n")
        L.append("![the curves](maps-curve.png)\n")
    if not players and not win:
        L.append("Not measured for these maps yet: run the commands above.\n")
        return L
    head = "| map | player |"
    for t in timings:
        head += f" {t} ms: no death | finish |"
    head += " jumps | narrowest window | median window |"
    L.append(head)
    L.append("|" + "---|" * (head.count("|") - 1))
    names = sorted(set(win) | set(n for p in players.values() for n in p))
    for n in names:
        for p in PLAYERS:
            row = [n, p]
            for t in timings:
                m = players.get(p, {}).get(n, {}).get(t)
                row += [f"{m['no_death']:.3f}", f"{m['finish']:.3f}"] if m else ["-"] * 2
            w = win.get(n, {}).get(p)
            ws = sorted(w["widths"]) if w and not w.get("lost") else []
            if w and w.get("lost"):
                row += ["lost a life"] * 3
            elif not w:
                row += ["-"] * 3
            else:
                row += [len(ws), ws[0] if ws else "-", ws[len(ws) // 2] if ws else "-"]
            L.append("| " + " | ".join(str(x) for x in row) + " |")
    L.append("")
    missing = [n for n in names if set(win.get(n, {})) < set(PLAYERS)]
    if not win:
        L.append("The windows of these maps are not measured yet (the columns show \"-\"); every map's touch lines "
                 "pass `maps.jump_windows`, which measures each window only up to 4 frames.\n")
    elif missing:
        L.append("Windows were measured on maps " + ", ".join(n for n in names if n not in missing) +
                 " (a window there holds each press's measure); the rest show \"-\". Every map's touch lines pass "
                 "`maps.jump_windows`, which measures each window only up to 4 frames.\n")
    L.append("Windows are in frames of 1/60 s; 61 is the widest counted. Sprinting turns every gap into a wide jump; "
             "from level 1 on, the hazard rows and short islands give a sprinter's landings little room before the next "
             "take-off, so sprinting is the bold line.\n")
    L += targets(players)
    L += bot_presses(load(root, "maps-bot-windows.json") or {})
    return L


def targets(players):
    """The curve's targets against what was measured (50 ms)."""
    def nd(p, n, key="no_death"):
        m = players.get(p, {}).get(n, {}).get("50")
        return m[key] if m else None
    if not players.get("touch-walk"):
        return []
    L = ["What the curve is held to, at 50 ms:\n", "| target | measured | met |", "|---|---|---|"]

    def row(text, value, ok):
        L.append(f"| {text} | {value} | {'yes' if ok else 'no'} |")
    v = nd("touch-walk", "00")
    row("touch walking, map 00: P(no death) at least 0.95", f"{v:.2f}", v >= 0.95)
    v = nd("touch-walk", "29")
    row("touch walking, map 29: P(no death) 0.10 to 0.30", f"{v:.2f}", 0.10 <= v <= 0.30)
    v = nd("touch-walk", "29", "finish")
    row("touch walking, map 29: P(finish) 0.40 to 0.70", f"{v:.2f}", 0.40 <= v <= 0.70)
    v = nd("keys-walk", "29")
    row("keys walking, map 29: P(no death) at most 0.5", f"{v:.2f}", v <= 0.5)
    for c in ("keys", "touch"):
        firsts = [(nd(f"{c}-walk", f"{l}0"), nd(f"{c}-walk", f"{l - 1}9")) for l in (1, 2)]
        row(f"{c} walking: each level's first map easier than the last one before",
            ", ".join(f"{a:.2f} against {b:.2f}" for a, b in firsts), all(a > b for a, b in firsts))
        ratios = []
        for m in range(10, 30):
            w, r = nd(f"{c}-walk", f"{m:02d}"), nd(f"{c}-sprint", f"{m:02d}")
            ratios.append(r / w if w else float("inf"))
        inside = sum(0.5 <= r <= 0.9 for r in ratios)
        riskier = sum(r < 1 for r in ratios)
        row(f"{c}: sprinting's P(no death) 0.5x to 0.9x walking's, maps 10-29",
            f"{inside} of 20 maps inside, {riskier} riskier than walking", inside == 20)
    L.append("")
    return L


def bot_presses(win):
    """Where in each window the bot presses: `press_windows.py --lines keys-bot touch-bot`."""
    if not win:
        return []
    L = ["Where the bot presses (`python3 tools/difficulty/press_windows.py --lines keys-bot touch-bot --json "
         "docs/maps-bot-windows.json`): of each map's presses, how many lie within 2 frames of their window's "
         "middle, and the narrowest window of its line.\n",
         "| map | keys: presses | within 2 of the middle | narrowest | touch: presses | within 2 of the middle | narrowest |",
         "|---|---|---|---|---|---|---|"]
    for n in sorted(win):
        row = [n]
        for line in ("keys-bot", "touch-bot"):
            w = win[n].get(line)
            if not w or w.get("lost"):
                row += ["-", "-", "-"] if not w else ["lost a life"] * 3
                continue
            offs = [abs(b - a) / 2 for a, b in w["margins"]]
            row += [len(offs), sum(o <= 2 for o in offs), min(w["widths"]) if w["widths"] else "-"]
        L.append("| " + " | ".join(str(x) for x in row) + " |")
    L.append("")
    return L


def write(root, stats):
    shots, kind = level_shots(root)
    hard = hard_shots(root)
    bots = bot_results(root, [s["name"] for s in stats])
    touch = bot_results(root, [s["name"] for s in stats], "touch")
    L = []
    L.append("# Maps\n")
    L.append("Thirty maps, `assets/resources/<level><map>.object.json` (\"00\"..\"29\"), and the level data "
             "`assets/resources/DataMap.json` are built by `tools/maps/build_maps.py` from `tools/maps/maps.txt`, "
             "together with the prop templates `assets/resources/props/*.object.json`, their animations "
             "(`assets/animations/props/`) and the pivots of the world sprites. Edit the source, then run\n")
    L.append("    python3 tools/maps/build_maps.py          # rebuild")
    L.append("    python3 tools/maps/build_maps.py --docs   # and this page (screenshots, bot runs)")
    L.append("    python3 tools/maps/build_maps.py --show 15  # map 15 written out as pieces, to paste into maps.txt")
    L.append("    python3 tools/maps/preview.py 05          # screenshots of one map's content, no scene needed")
    L.append("    python3 tools/maps/runcheck.py 0 5 --auto # walk it with the test character, jumping blind\n")
    L.append("    python3 tools/difficulty/press_windows.py # every press's window as a player meets it, four lines")
    L.append("    python3 tools/maps/windows.py             # the same from the geometry alone (fast, keys)")
    L.append("    python3 tools/difficulty/human_curve.py --players --json docs/maps-curve.json --plot docs/maps-curve.png\n")
    L.append("The test `maps.built_from_sources` fails when a committed file is not what the sources build; "
             "`maps.jump_windows` fails a map whose touch lines (walking, sprinting) lose a life or hold a window under "
             "4 frames; `bot.touch.mapLM` plays every map with the touch controls; "
             "`tests/game/data/maps_test.cpp` loads every map as the game does and checks it against the level data.\n")
    L.append("## How a map is laid out\n")
    L.append("- The game places the map content at world (-7, -1.23, 100); map-local = world - (-7, -1.23). "
             "The ground top is map-local y 0 at the start, at every check point and at the finish, so the "
             "skeleton of map number M (length, check points, carrots, start, finish) is the same in all three "
             "levels while the content between those points differs.")
    L.append("- Every map starts at world (-4, -0.5) (DataMap entry 0 \"realPos\"); check point k stands at "
             "\"checkPointLocalPos\"[k-1] (its world position, on the ground) and restarts at \"checkPointReallPos\"[k-1] "
             "(0.73 above the ground, like the start). \"endPointPos\" x is the finish line's world x.")
    L.append("- Stretches between fixed points are either written out in `maps.txt` as pieces (`run`, `hazard`, `gap`, "
             "`bridge`, `hill`, `valley`, `spring`, `island`, `hillhazard`, `bridgehazard`, `roofhazard`, `roofisland`; see the file's header) or "
             "generated from the map's seed and difficulty d, which rises from map 00 (0) to map 29 (1) as "
             "(10 level + map) / 29. The difficulty sets how many hazards, gaps, spring fields and bridges a generated "
             "map holds (a density per unit of room, `DENSITY` in `build_maps.py`, times the map's room), and the "
             "builder raises those counts so that a map never holds fewer of any of them, nor fewer hazards per unit of "
             "length, than the map before it in its level or the same map one level down, and always holds more "
             "hazards. In the table below, each map's springs, hazards (spring fields included), gaps, bridges and "
             "hazards per 100 units are at least those of the row above it in its level and of the row ten above it "
             "(the test `DifficultyRisesWithMapAndLevel` checks it). The seed only orders the pieces and varies their sizes a "
             "little.")
    L.append("- As d rises: hazards come in rows of two (d 0.34) and three (d 0.67), spaced for a walking rhythm "
             "(`hazard_spacing` in `build_maps.py`): 7 to 7.5 units apart up to d 0.34, where a sprinting jump comes "
             "down with time to take off again; rows of two close in to 5.8 by the end of level 1 and rows of three "
             "to 6.7 by map 29, so a sprinter lands with less and less time before the next take-off (the A key's "
             "longer sprinting jump, with the least). Gaps pair up around islands, which shorten from 6-8 units to "
             "4.75-6.75 over the second half of the range: a walker lands with room to spare, a sprinter near the far "
             "edge. Bridges "
             "(8 to 16 units, longer than a sprinting jump flies) carry a hazard from d 0.6; hilltops carry hazards from "
             "d 0.4; spring fields widen from 4.5 to 7 units, so from about d 0.5 only the spring clears them (a walking bounce "
             "comes down about 9 units past the pad, so 7 is the widest a walker still clears).")
    L.append("- Low beams: from level 1 on, hazard rows and islands go under a beam (half of them at the start of "
             "level 1, all of them in level 2; `roof_share` in `build_maps.py`). Its underside stands 3.15 over the "
             "ground over a row and 3.25 over an island (`ROOF_CLEAR_ROW`, `ROOF_CLEAR`): the on-screen jump's head "
             "passes 0.35 (0.45) under it, and the A key's higher jump meets it and is down after about the on-screen "
             "jump's air time (two frames less under 3.15, a frame more under 3.25; the test "
             "`Movement.ALowBeamCapsTheKeyJumpAndLeavesTheOnScreenJumpAlone` holds it). So under a beam the two "
             "controls fly alike, and so do their sprints (about 6 units): rows under beams stand 5.2 to 6.0 apart "
             "(`roof_spacing`) and islands under beams shorten to 3.6 units by map 29, so a sprinter lands with little "
             "time before the next take-off whichever jump it has. A beam begins 3.3 before its first obstacle (a "
             "sprinting jump that takes off early has risen to it inside), its lower corners are cut so a head that "
             "meets an end slides under, and 6 units of flat ground lead to it, so a jump over the obstacle before is "
             "down before the beam starts. Beams are solid on the default layer: nothing stands on them and the "
             "ground test never sees them.")
    L.append("- Precision comes from the gaps: their width sets the walking window of the map's gaps with the "
             "on-screen jump, the weaker of the two (`GAP_WINDOW` in `build_maps.py`), from 16 frames on map 01 to "
             "9.5 on map 09, 13.5 to 10.5 in level 1 and 10.5 to 8.5 in level 2 (gaps 1.9 to 2.55 units; a walking "
             "on-screen jump flies 3.0, the A key's 3.4, so the keys' windows are about 5 frames wider). Each level "
             "starts gentler than the one before ended, and within a level the gaps narrow their window and grow in "
             "number. A hazard on a hilltop stands a unit past the top's middle, so its window lies on level ground "
             "after the run has tilted back from the slope.")
    L.append("- Carrots (exactly the skeleton's count) and three of the four cups (near fifths of the length) sit on the "
             "running line, 0.75 above the ground, in rows, kept out of the take-off and landing of every jump. The "
             "fourth cup is the reward for sprinting: it hangs 16.2 past the spring nearest a fifth and 10.75 above "
             "its ground, on the arc of a sprinting bounce; a walking bounce comes down 10 units past the pad.")
    L.append("- Slopes are 28 degrees: a start trigger covering the slope (\"dongxuongbegin\" / \"doclenbegin\"), "
             "the surface (\"docxuong\" / \"docngang\", layer \"Ground\") and an end trigger \"hetdoc\" just past its foot "
             "or top. Bridges are solid boxes on layer \"caugo\". Gaps have a solid \"dead\" strip at their floor.\n")
    L.append("| piece | tag | layer | collider |")
    L.append("|---|---|---|---|")
    for row in (("ground", "Untagged", "Ground", "solid box, 8 deep"), ("slope surface", "docxuong / docngang", "Ground", "solid polygon"),
                ("slope start", "dongxuongbegin / doclenbegin", "Default", "trigger polygon over the slope"),
                ("slope end", "hetdoc", "Default", "trigger box"), ("bridge", "Untagged", "caugo", "solid box"),
                ("low beam", "Untagged", "Default", "solid polygon, lower corners cut"),
                ("hazard, gap floor, spring field", "dead", "Props", "solid box, at most 0.7 high"),
                ("carrot, cup", "carrot, cup", "Props", "trigger circle"), ("spring", "Spring", "Props", "trigger box"),
                ("check point, finish", "checkPoint, finish", "Props", "trigger box 8 high")):
        L.append("| " + " | ".join(row) + " |")
    L.append("")
    L.append("Props stand on their origin (spring, check point, hazard, finish) or float around it (carrot, cup), so "
             "`spawn props/dead 3 -0.73` in a script puts a hazard on flat ground 3 units ahead of the bunny. Draw order in "
             "the map: ground body 0, scenery and beam posts 1, ground surface 2, bridges, beams and the finish 3, props 4-5.\n")
    L.append("## World art\n")
    L.append("Props are SVGs in `tools/art/props/`; the level pieces are drawn once with three palettes by "
             "`tools/art/levels/make_level_svgs.py` (spring meadow, autumn forest, sunset hills). "
             "`tools/art/build_world.sh` writes the SVGs of the levels and renders both folders at their own size "
             "(108 px per world unit) to `assets/sprites/props/` and `assets/sprites/levels/`. Pivots (the foot of a "
             "prop, the surface line of a ground piece) are in `tools/maps/props.py` and written as `.sprite.json` "
             "files by the map builder. The script also redraws `docs/world-art-sheet.png`, a contact sheet of "
             "every world sprite: look at it before committing.\n")
    L.append("| sprite | px | use |")
    L.append("|---|---|---|")
    for row in (("props/carrot, props/sparkle", "96x96", "carrot; the burst of its collect animation"),
                ("props/cup, props/cup_shine", "108x120, 64x64", "cup; the glint of its idle shimmer"),
                ("props/spring, props/spring_pushed", "130x96", "spring pad at rest and after its push (`GameManager.springs`)"),
                ("props/checkpoint0..2", "140x280", "check point: a flag on a post, in each level's colour"),
                ("props/finish", "324x432", "chequered finish banner on two posts"),
                ("props/dead0..2", "108x72, 120x90, 108x108", "hazards per level: steel spikes, thorn bush, saw stump"),
                ("levels/ground_top<L>", "432x140", "grass edge, 4 units a tile"),
                ("levels/ground_fill<L>, ground_edge<L>, rocks<L>", "64x864, 40x864, 140x80", "ground body, cliff lip at a gap, buried stones"),
                ("levels/slope<L>, slope_band<L>", "406x256, 216x72", "28-degree wedge body; grass laid along it"),
                ("levels/bridge<L>, bridge_post<L>", "216x90, 50x180", "plank bridge tile and its posts"),
                ("levels/roof<L>, roof_post<L>", "216x76, 50x381", "low beam tile (its underside 4 px above the "
                 "foot) and the posts behind the path at its ends"),
                ("levels/deco<L>a, deco<L>b", "120x84, 216x224 (pine 216x324)", "scenery: flowers, mushrooms, lavender; trees")):
        L.append("| " + " | ".join(row) + " |")
    L.append("")
    L.append("## The three levels\n")
    names = {0: "Level 0, spring meadow: steel spikes", 1: "Level 1, autumn forest: thorn bushes",
             2: "Level 2, sunset hills: saw stumps"}
    for lvl in range(3):
        L.append(f"{names[lvl]}.\n")
        if lvl in shots:
            L.append(f"![level {lvl}]({shots[lvl]})\n")
        if lvl in hard:
            L.append(f"Its hardest map, {lvl}9, {HARD_FRAME[lvl] / 60:.0f} seconds into a bot run:\n")
            L.append(f"![map {lvl}9]({hard[lvl]})\n")
    if kind == "preview":
        L.append("(The pictures show the map content alone: the gameplay scene was not built when this page was made.)\n")
    L.append("## The thirty maps\n")
    L.append("The bot plays each map with the keys and with touch (`--controls touch`); each cell is "
             "result, frames, carrots, cups, lives.\n")
    L.append("| map | length | time at 5/s | carrots | check points | springs | hazards | gaps | bridges | slopes "
             "| hazards per 100 | bot, keys | bot, touch |")
    L.append("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for s in stats:
        bot = []
        for res in (bots, touch):
            b = res.get(s["name"])
            bot.append(f"{b[0]} {b[1]} {b[2]}/{b[3]} {b[4]} {b[5]}" if b else "-")
        L.append(f"| {s['name']} | {s['length'] - 3:g} | {(s['length'] - 3) / RUN_SPEED:.0f} s | {s['carrots']} | "
                 f"{s['checkpoints']} | {s['springs']} | {s['hazards']} | {s['gaps']} | {s['bridges']} | {s['slopes']} | "
                 f"{100 * s['hazards'] / s['length']:.1f} | " + " | ".join(bot) + " |")
    L.append("")
    if not bots:
        L.append("The bot columns are \"-\": this build of `meadowdash` has no `--autoplay`.\n")
    L += for_people(root)
    with open(os.path.join(root, "docs", "maps.md"), "w") as f:
        f.write("\n".join(L))
    print("wrote docs/maps.md")
