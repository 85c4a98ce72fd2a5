#!/usr/bin/env python3
"""Builds the map content and the level data from tools/maps/maps.txt:

  assets/resources/<level><map>.object.json   the thirty maps ("00".."29")
  assets/resources/DataMap.json               start, finish, check points, carrots per map number
  assets/resources/props/<name>.object.json   the prop templates (maps and scripts' spawn use them)
  assets/animations/props/*.json              the props' animations and controllers
  assets/sprites/{props,levels}/*.sprite.json pivots of the world sprites

  build_maps.py          rebuild everything above
  build_maps.py --check  build into a scratch folder and fail if any committed file differs
  build_maps.py --show 15  print map 15's line with every stretch written out as pieces, to paste
                         into maps.txt and edit by hand
  build_maps.py --docs   also write docs/maps.md: a screenshot of each level and a table of the
                         maps, with the autoplay bot's results when build/meadowdash supports it
"""
import argparse
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import props as P  # noqa: E402
import windows as W  # noqa: E402

ASSETS = os.path.join(ROOT, "assets")
MAP_ORIGIN = (-7.0, -1.23, 100.0)   # where the game places every map's content
START_LOCAL_X = 3.0                 # the character starts at world (-4, -0.5)
RUN_HEIGHT = 0.73                   # the character's origin above the ground it stands on
PICKUP_HEIGHT = 0.75                # carrots and cups float on the running line
START_PAD = (-12.0, 10.0)           # flat ground around the start
CP_PAD = 5.0                        # flat ground on either side of a check point
FINISH_LEAD, FINISH_TAIL = 8.0, 20.0
SLOT_STEP = 1.25                    # spacing of carrots in a row
# Where the sprinting cup hangs from its spring: the bounce (40 up, gravity 40) meets the pad
# 0.8 before its middle and 1.7 s later, at sprint speed 10, is 16.2 on and 10.2 up (the body's
# middle 0.55 above that); walking it is down again after 2 s and 10 units.
SPRINT_CUP = (16.2, 10.75)
# Kept free of pickups around a jump's obstacle (before, after it): a sprinting A-key jump takes off
# up to 4.9 before a hazard and comes down up to 5.4 past it. A pickup inside that stretch is
# taken by some presses of the window and not others, and draws the bot's press to an edge.
ARC = (5.5, 6.0)
# A low beam over a hazard row or an island: its underside stands this far above the ground. The
# on-screen jump's head (1.8 up, the body 1.1 tall over its feet) passes 0.35 under it; the A key's
# higher jump (2.28 up) meets it and comes down with about the on-screen jump's air time, so under
# a beam the two jumps are alike and the sprinter's long arc has a lid on it.
ROOF_CLEAR, ROOF_THICK, ROOF_BEVEL = 3.25, 0.5, 0.3
# Over a hazard row the beam hangs lower, 0.21 over the on-screen jump's head: the A key's jump
# then comes down a little sooner than the on-screen one (its walking window over a hazard is a
# couple of frames narrower, its sprinting landings a little earlier). Over gaps it stays at
# ROOF_CLEAR: lower, the capped walking jump would fall short of them.
ROOF_CLEAR_ROW = 3.15
# The beam starts this far before the first obstacle under it: a sprinting A-key jump taking off
# 4.9 before it has risen to the beam 2.6 on; and it ends this far past the last.
ROOF_LEAD, ROOF_TAIL = 3.3, 2.0
# Flat ground before a beam's piece: a jump over the obstacle before it is down again before the
# beam begins, so no jump meets the beam's front face on its way up.
ROOF_RUN_IN = 6.0


def num(v):
    return format(round(v, 3) + 0.0, "g")


# ---- the source ------------------------------------------------------------------------------

def parse_source(path):
    skeletons, maps = {}, {}
    with open(path) as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split(None, 2)
            where = f"{path}:{lineno}"
            if words[0] == "skeleton":
                m = int(words[1])
                kv = dict(w.split("=") for w in words[2].split())
                skeletons[m] = {"length": float(kv["length"]), "checkpoints": int(kv["checkpoints"]),
                                "carrots": int(kv["carrots"])}
            elif words[0] == "map":
                name = words[1]
                if not re.fullmatch(r"[0-2][0-9]", name):
                    sys.exit(f"{where}: map name must be <level><map>, got {name}")
                rest = words[2] if len(words) > 2 else ""
                design = {"seed": None, "difficulty": None, "stretches": {}}
                # key=value pairs; a stretch value runs up to the next key.
                for k, v in re.findall(r"(\w+)=(.*?)(?=\s+\w+=|$)", rest):
                    if k == "seed":
                        design["seed"] = int(v)
                    elif k == "difficulty":
                        design["difficulty"] = float(v)
                    elif k.startswith("stretch"):
                        design["stretches"][int(k[7:])] = [p.strip() for p in v.split(",") if p.strip()]
                    else:
                        sys.exit(f"{where}: unknown key {k}")
                maps[name] = design
            else:
                sys.exit(f"{where}: unknown line {words[0]}")
    for lvl in range(3):
        for m in range(10):
            if f"{lvl}{m}" not in maps:
                sys.exit(f"{path}: map {lvl}{m} is missing")
            if m not in skeletons:
                sys.exit(f"{path}: skeleton {m} is missing")
    return skeletons, maps


def checkpoint_xs(sk):
    n = sk["checkpoints"]
    return [round(sk["length"] * (i + 1) / (n + 1)) for i in range(n)]


# ---- one map ---------------------------------------------------------------------------------

class MapBuilder:
    """Lays a map out left to right. Ground height is 0 at every fixed point (start, check
    points, finish) so the skeleton's positions hold whatever the content between them."""

    def __init__(self, level, mapno, rng):
        self.level, self.mapno, self.rng = level, mapno, rng
        self.x, self.h = START_PAD[0], 0.0
        self.ground = []     # [x0, x1, h, open_left, open_right]
        self.slopes = []     # (x0, h0, run, dh)
        self.bridges = []    # (x0, x1, h)
        self.pits = []       # (x0, x1, h)
        self.hazards = []    # (x, h)
        self.fields = []     # (x0, x1, h)
        self.springs = []    # (x, h)
        self.roofs = []      # (x0, x1, h, clear): low beams, h the ground under them
        self.rows = []       # rows of carrot slots [(x, y), ...]
        self.blocked = []    # x ranges kept free of pickups (jump lines)
        self.open_next = True
        self.jumps = []      # where a walking character should take off (authoring checks)

    # terrain primitives
    def flat(self, length, slots=True):
        x0, x1 = self.x, self.x + length
        g = self.ground[-1] if self.ground else None
        if g and not self.open_next and abs(g[1] - x0) < 1e-6 and g[2] == self.h:
            g[1] = x1
        else:
            self.ground.append([x0, x1, self.h, self.open_next, False])
        self.open_next = False
        if slots:
            self.row([(x, self.h + PICKUP_HEIGHT) for x in frange(x0 + 0.6, x1 - 0.6, SLOT_STEP)])
        self.x = x1

    def slope(self, dh, slots=True):
        run = abs(dh) / P.SLOPE_TAN
        self.slopes.append((self.x, self.h, run, dh))
        if dh > 0:  # still tilted at the crest, the character flies a little: nothing to pick up there
            self.block(self.x + run - 0.5, self.x + run + 3.5)
        if slots:
            pts = []
            for x in frange(self.x + 0.8, self.x + run - 0.8, SLOT_STEP):
                pts.append((x, self.h + dh * (x - self.x) / run + PICKUP_HEIGHT + 0.1))
            self.row(pts)
        self.x += run
        self.h += dh
        self.open_next = False

    def gap(self, width, jump=True):
        if jump:
            self.jumps.append(self.x - 0.4)
        if self.ground:
            self.ground[-1][4] = True
        self.pits.append((self.x, self.x + width, self.h))
        self.x += width
        self.open_next = True

    def row(self, pts):
        if pts:
            self.rows.append(pts)

    def block(self, x0, x1):
        self.blocked.append((x0, x1))

    # features: each starts and ends on flat ground at the height it started at
    def f_run(self, length):
        self.flat(length)

    def roof(self, x0, x1, clear=ROOF_CLEAR):
        self.roofs.append((x0 - ROOF_LEAD, x1 + ROOF_TAIL, self.h, clear))

    def f_hazard(self, count, spacing, roof=False):
        self.flat(ROOF_RUN_IN if roof else 4.0)
        first = self.x + 0.5
        for i in range(int(count)):
            hx = self.x + (0.5 if i == 0 else spacing - 0.5)
            self.flat(hx - self.x, slots=False)
            self.hazards.append((hx, self.h))
            self.jumps.append(hx - 1.5)
            self.block(hx - ARC[0], hx + ARC[1])
            self.flat(0.5, slots=False)
        if roof:
            self.roof(first, self.hazards[-1][0], ROOF_CLEAR_ROW)
        self.flat(3.5)

    def f_roofhazard(self, count, spacing):
        self.f_hazard(count, spacing, roof=True)

    def f_gap(self, width):
        self.flat(4.0)
        self.block(self.x - ARC[0] + 0.5, self.x + width + ARC[1])
        self.gap(width)
        self.flat(4.0)

    def f_bridge(self, width, hazard=False):
        self.flat(3.0)
        x0 = self.x
        self.gap(width, jump=False)
        self.bridges.append((x0, x0 + width, self.h))
        if hazard:
            hx = x0 + width / 2
            self.hazards.append((hx, self.h))
            self.jumps.append(hx - 1.5)
            self.block(hx - ARC[0], hx + ARC[1])
        self.row([(x, self.h + PICKUP_HEIGHT) for x in frange(x0 + 0.6, x0 + width - 0.6, SLOT_STEP)])
        self.flat(3.0)

    def f_hill(self, height, top, hazard=False):
        self.flat(3.0)
        self.slope(height)
        if hazard:
            # A unit past the middle: the run tilts back level over the crest, and a press while
            # it does may find no ground; from the middle on, the window is all flat ground.
            self.flat(top / 2 + 0.75, slots=False)
            self.hazards.append((self.x + 0.25, self.h))
            self.jumps.append(self.x + 0.25 - 1.5)
            self.block(self.x + 0.25 - ARC[0], self.x + 0.25 + ARC[1])
            self.flat(0.5, slots=False)
            self.flat(top / 2 - 1.25, slots=False)
        else:
            self.flat(top)
        self.slope(-height)
        self.flat(3.0)

    def f_valley(self, depth, bottom):
        self.flat(3.0)
        self.slope(-depth)
        self.flat(bottom)
        self.slope(depth)
        self.flat(3.0)

    def f_spring(self, field):
        self.flat(3.0)
        sx = self.x + 0.5
        self.flat(1.6, slots=False)
        self.springs.append((sx, self.h))
        fx0 = self.x
        self.flat(field, slots=False)
        self.fields.append((fx0, fx0 + field, self.h))
        # Walking, the bounce lands about 10 units on; sprinting, about 20: keep that clear.
        self.flat(max(4.0, 22.0 - (self.x - sx)), slots=False)
        self.block(sx - 3.0, sx + 22.0)
        self.flat(3.0)

    def f_island(self, w1, island, w2, roof=False):
        self.flat(ROOF_RUN_IN if roof else 4.0)
        x0 = self.x
        self.block(self.x - ARC[0] + 0.5, self.x + w1 + island + w2 + ARC[1])
        self.gap(w1)
        self.flat(island, slots=False)
        self.gap(w2)
        if roof:
            self.roof(x0, self.x)
        self.flat(4.0)

    def f_roofisland(self, w1, island, w2):
        self.f_island(w1, island, w2, roof=True)

    def f_hillhazard(self, height, top):
        self.f_hill(height, top, hazard=True)

    def f_bridgehazard(self, width):
        self.f_bridge(width, hazard=True)

    FEATURES = {"run": (f_run, 1), "hazard": (f_hazard, 2), "gap": (f_gap, 1), "bridge": (f_bridge, 1),
                "hill": (f_hill, 2), "valley": (f_valley, 2), "spring": (f_spring, 1), "island": (f_island, 3),
                "hillhazard": (f_hillhazard, 2), "bridgehazard": (f_bridgehazard, 1),
                "roofhazard": (f_roofhazard, 2), "roofisland": (f_roofisland, 3)}

    def piece(self, text, where):
        words = text.split()
        if not words or words[0] not in self.FEATURES:
            sys.exit(f"{where}: unknown piece '{text}'")
        fn, nargs = self.FEATURES[words[0]]
        if len(words) - 1 != nargs:
            sys.exit(f"{where}: '{words[0]}' takes {nargs} numbers, got '{text}'")
        fn(self, *[float(w) for w in words[1:]])


def frange(a, b, step):
    out, x = [], a
    while x <= b + 1e-9:
        out.append(round(x, 3))
        x += step
    return out


def make_piece(rng, d, kind, gap=1.0):
    """One piece of `kind` at difficulty d (0..1): bridges longer and spring fields wider as d
    rises; gaps `gap` wide (see gap_width). The seed only varies them a little."""
    if kind == "run":
        return f"run {rng.randint(round(8 - 4 * d), round(12 - 6 * d))}"
    if kind.startswith("hazardhazard"):
        raise ValueError(kind)
    if kind.startswith("roofhazard"):  # under a low beam the two jumps fly alike, about 6 sprinting
        return f"roofhazard {kind[10:]} {round(roof_spacing(d, int(kind[10:])) + 0.4 * rng.random(), 1)}"
    if kind.startswith("hazard"):  # "hazardK": K hazards in a row
        # Spaced for a walking rhythm: from about a third of the range on, a sprinting jump comes
        # down with less and less time to take off again, so a sprinter has to thread the row.
        return f"hazard {kind[6:]} {round(hazard_spacing(d, int(kind[6:])) + 0.5 * rng.random(), 1)}"
    if kind == "gap":
        return f"gap {gap}"
    if kind == "bridge":
        # Wider than a sprinting jump flies (about 7): the bridge has to be crossed.
        return f"bridge {round(8 + 6 * d + rng.random() * 2)}"
    if kind == "hill":
        return f"hill {round(1 + rng.random() * (1 + d), 1)} {rng.randint(4, 7)}"
    if kind == "valley":
        return f"valley {round(1 + rng.random() * (1 + d), 1)} {rng.randint(4, 6)}"
    if kind == "spring":
        # From about the middle of the range on, wider than a sprinting jump clears; a walking
        # bounce comes down about 9 units past the pad, so 7 leaves it a unit to spare.
        return f"spring {round(min(7.0, 4.5 + 2.5 * d + 0.3 * rng.random()), 1)}"
    if kind == "island":
        # Shorter islands as d rises: a walker lands with room to spare, a sprinter near the far edge.
        return f"island {gap} {round(6 + 2 * rng.random() - 1.25 * max(0.0, d - 0.5) / 0.5, 1)} {gap}"
    if kind == "roofisland":
        # Under a beam the sprinting jump flies about 6: an island of 4 has the sprinter take off
        # again the moment it lands; a walker (3 a jump) lands with a couple of units to spare.
        return f"roofisland {gap} {round(max(3.6, 6 + 1.5 * rng.random() - 3.2 * (d - 0.4) / 0.6), 1)} {gap}"
    if kind == "hillhazard":
        return f"hillhazard {round(1 + rng.random(), 1)} {rng.randint(8, 10)}"
    if kind == "bridgehazard":
        return f"bridgehazard {round(9 + 6 * d)}"
    raise ValueError(kind)


def hazard_spacing(d, row):
    """Hazards in a row stand this far apart (and up to half a unit more): 7 walks and sprints
    alike; closer, the sprinter's second take-off comes soon after its landing. Rows of two tighten
    from 6.3 to 5.8 over level 1's range, rows of three (a sprinter threads two such landings) from
    6.8 to 6.7 over level 2's."""
    if d < 0.34 or row < 2:
        return 7.0
    if row == 2:
        return max(5.8, 6.3 - 1.6 * (d - 0.34))
    return max(6.7, 6.8 - 0.35 * (d - 0.69))


def roof_spacing(d, row):
    """Hazards under a beam stand this far apart (and up to 0.4 more): a capped sprinting jump
    flies about 6, so the sprinter lands with little time before the next take-off, and walking
    (3 a jump) keeps its rhythm."""
    if row == 2:
        return max(5.2, 5.6 - 1.3 * (d - 0.34))
    return max(5.8, 6.0 - 0.6 * (d - 0.67))


def roof_share(d):
    """The share of hazard rows and islands under a low beam: none in the first level, from half
    of them in the second to all in the third."""
    if d < 0.34:
        return 0.0
    return min(1.0, 0.5 + (d - 0.34) * 1.5)


# How a map asks for precision: the walking window (frames) of its gaps with the on-screen jump,
# the weaker one, from map 0 to map 9 of each level. Each level starts gentler than the one before
# ended. The A key's jump flies further: its windows are about 5 frames wider.
GAP_WINDOW = {0: (16, 9.5), 1: (13.5, 10.5), 2: (10.5, 8.5)}
# Walking window (frames) of a gap of each width with the on-screen jump, from tools/maps/windows.py.
GAP_WINDOW_OF_WIDTH = [(21, 1.5), (20, 1.6), (18, 1.8), (15, 2.0), (13, 2.2), (12, 2.3), (10, 2.4), (9, 2.5),
                       (8, 2.6), (7, 2.7), (6, 2.8), (5, 2.85), (4, 2.9)]


def gap_width(level, mapno):
    """The gap width that gives this map's walking window: the precision rises within a level,
    so the gaps widen, up to 2.75 (a walking on-screen jump flies 3.0, the A key's 3.4)."""
    a, b = GAP_WINDOW[level]
    want = a + (b - a) * mapno / 9
    pts = GAP_WINDOW_OF_WIDTH
    for (w0, g0), (w1, g1) in zip(pts, pts[1:]):
        if w1 <= want <= w0:
            return round(g0 + (g1 - g0) * (w0 - want) / (w0 - w1), 2)
    return pts[0][1] if want > pts[0][0] else pts[-1][1]


# What a map of difficulty d holds per unit of its content: standing hazards, unbridged gaps,
# spring fields and bridges. Counts follow from these and the map's length, and are then raised
# so that no map holds fewer than the map before it in its level or the same map one level down.
DENSITY = {"hazards": (0.010, 0.008), "gaps": (0.004, 0.028), "springs": (0.002, 0.004),
           "bridges": (0.006, 0.0)}


def content_room(sk):
    return sk["length"] - START_PAD[1] - 2 * CP_PAD * sk["checkpoints"] - FINISH_LEAD


def quota(d, sk, floor):
    """Counts of hazards, gaps, springs and bridges for a generated map: its density times its
    room, at least `floor` (the counts it must not fall below) and one more hazard than that,
    and no lower a hazard density than floor["density"]."""
    room = content_room(sk)
    q = {k: int(room * (a + b * d)) for k, (a, b) in DENSITY.items()}
    for k in DENSITY:
        q[k] = max(q[k], floor.get(k, 0) + (1 if k == "hazards" else 0))
    q["springs"] = max(q["springs"], 1)
    # Nor fewer hazards (spring fields included) per unit of length.
    q["hazards"] = max(q["hazards"], math.ceil(floor.get("density", 0) * sk["length"] - 1e-9) - q["springs"])
    q["bridges"] = max(q["bridges"], 1)
    q["hazards"] = max(q["hazards"], 1)
    return q


def quota_pieces(d, q):
    """The kinds of piece that make up quota q: hazards in rows of up to three (longer rows as
    d rises), some on hilltops and bridges, gaps in pairs around islands."""
    kinds = ["spring"] * q["springs"]
    hazards, bridges, gaps = q["hazards"], q["bridges"], q["gaps"]
    if d > 0.6:  # a hazard on every other bridge
        n = min(bridges // 2, hazards)
        kinds += ["bridgehazard"] * n
        bridges -= n
        hazards -= n
    kinds += ["bridge"] * bridges
    if d > 0.4:
        n = min(hazards // 8, 2)
        kinds += ["hillhazard"] * n
        hazards -= n
    row = 1 + min(2, int(3 * d))
    rows = []
    while hazards > 0:
        k = min(row, hazards)
        rows.append(k)
        hazards -= k
    share = roof_share(d)
    # Rows of two or more go under beams first, in order, until the share is met.
    roofed = 0
    for k in rows:
        under = k > 1 and roofed < share * len(rows) - 1e-9
        roofed += under
        kinds.append(f"{'roof' if under else ''}hazard{k}")
    if d > 0.3:
        n = gaps // 2 if d > 0.5 else gaps // 4
        nr = round(share * n)
        kinds += ["roofisland"] * nr + ["island"] * (n - nr)
        gaps -= 2 * n
    kinds += ["gap"] * gaps
    return kinds


def plan_stretches(rng, d, rooms, kinds, order, gap):
    """Deals the pieces of `kinds` out over the stretches (largest first, each to the stretch
    with the most room left), then fills each stretch with hills, valleys and runs, at least one
    hill and one valley where they fit (in stretches taken in `order`). Returns the pieces of
    each stretch in a shuffled order, or None when they do not fit."""
    made = [(make_piece(rng, d, k, gap), k) for k in kinds]
    made.sort(key=lambda pk: -piece_length(pk[0]))
    left = list(rooms)
    out = [[] for _ in rooms]
    for p, k in made:
        i = max(range(len(left)), key=lambda i: (left[i], -i))
        ln = piece_length(p)
        if ln > left[i]:
            return None
        out[i].append(p)
        left[i] -= ln
    for n, kind in enumerate(("hill", "valley")):
        for p in (make_piece(rng, d, kind, gap), f"{kind} 1 3"):  # a low one where room is short
            fits = [i for i in order if piece_length(p) <= left[i]]
            if fits:
                i = fits[n % len(fits)]
                out[i].append(p)
                left[i] -= piece_length(p)
                break
    for i in range(len(out)):
        while True:
            kind = rng.choices(["run", "hill", "valley"], [2.0 - d, 1.0, 1.0])[0]
            p = make_piece(rng, d, kind, gap)
            if piece_length(p) > left[i]:
                break
            out[i].append(p)
            left[i] -= piece_length(p)
        rng.shuffle(out[i])
    return out


def piece_length(text):
    probe = MapBuilder(0, 0, random.Random(0))
    probe.x = 0.0
    probe.piece(text, "generator")
    return probe.x


# ---- objects ---------------------------------------------------------------------------------

def fill(name, x, y, width, level, color=None):
    # A hair wider than the piece, so neighbouring fills overlap instead of leaving a seam.
    return P.node(name, [P.sprite(f"levels/ground_fill{level}", P.ORDER_FILL, color)], position=(x - 0.02, y),
                  scale=((width + 0.04) * P.PPU / 64, P.FILL_DEPTH / 8))


def rocks(x0, x1, level, rng):
    out, x = [], x0 + rng.uniform(0.5, 4.0)
    while x < x1 - 0.7:
        out.append(P.node(f"Rocks{len(out)}", [P.sprite(f"levels/rocks{level}", P.ORDER_FILL)],
                          position=(x - x0, -rng.uniform(1.6, 4.0)), scale=(rng.choice((1, -1)), 1)))
        x += rng.uniform(4.0, 9.0)
    return out


def ground_object(i, g, level, rng):
    x0, x1, h, open_l, open_r = g
    ln = x1 - x0
    kids = [fill("Fill", 0, 0, ln, level)] + rocks(x0, x1, level, rng)
    n = max(1, math.ceil(ln / 4 - 0.05))
    for t in range(n):
        # Tiles overlap a hair so no seam shows where they meet.
        kids.append(P.node(f"Top{t}", [P.sprite(f"levels/ground_top{level}", P.ORDER_TOP)],
                           position=(t * ln / n - 0.04, 0), scale=((ln / n + 0.08) / 4, 1)))
    if open_l:
        kids.append(P.node("EdgeL", [P.sprite(f"levels/ground_edge{level}", P.ORDER_TOP)], scale=(-1, 1)))
    if open_r:
        kids.append(P.node("EdgeR", [P.sprite(f"levels/ground_edge{level}", P.ORDER_TOP)], position=(ln, 0)))
    return P.node(f"Ground{i}", [P.box((ln, P.GROUND_DEPTH), (ln / 2, -P.GROUND_DEPTH / 2), friction=1.0)],
                  kids, position=(x0, h), layer=P.LAYER_GROUND)


def slope_object(i, s, level):
    x0, h0, run, dh = s
    down = dh < 0
    lo = min(0.0, dh) - P.GROUND_DEPTH

    def surf(x):
        return dh * x / run

    a, b = 0.25, run - 0.25
    sc = abs(dh) / 2
    art = P.node("Art", [P.sprite(f"levels/slope{level}", P.ORDER_TOP)],
                 position=(0, 0) if down else (run, dh), scale=(sc, sc) if down else (-sc, sc))
    # Grass along the surface in tiles of about 2 units, each turned to the slope.
    hyp = math.hypot(run, dh)
    n = max(1, math.ceil(hyp / 2 - 0.05))
    angle = math.degrees(math.atan2(dh, run))
    bands = [P.node(f"Band{t}", [P.sprite(f"levels/slope_band{level}", P.ORDER_TOP)],
                    position=(run * t / n - 0.01 * math.cos(math.radians(angle)), dh * t / n),
                    rotation=(0, 0, round(angle, 3)), scale=((hyp / n + 0.02) / 2, 1)) for t in range(n)]
    return P.node(f"Slope{i}", [], [
        P.node("Surface", [P.polygon([(0, 0), (0, lo), (run, lo), (run, dh)], friction=1.0)],
               tag=P.TAG_SLOPE_DOWN if down else P.TAG_SLOPE_FLAT, layer=P.LAYER_GROUND),
        P.node("Begin", [P.polygon([(a, surf(a) - 0.3), (b, surf(b) - 0.3), (b, surf(b) + 2.2), (a, surf(a) + 2.2)],
                                   trigger=True)],
               tag=P.TAG_SLOPE_DOWN_BEGIN if down else P.TAG_SLOPE_UP_BEGIN),
        P.node("End", [P.box((0.5, 3.0), (run + 0.6, dh + 1.5), trigger=True)], tag=P.TAG_SLOPE_END),
        # Tucked a little under the wedge so no line shows where the wedge meets the body below.
        fill("Fill", 0, min(0.0, dh) + 0.03, run, level),
        art,
    ] + bands, position=(x0, h0))


def bridge_object(i, b, level):
    x0, x1, h = b
    ln = x1 - x0 + 0.6
    n = max(1, math.ceil(ln / 2 - 0.05))
    kids = [P.node(f"Plank{t}", [P.sprite(f"levels/bridge{level}", P.ORDER_BRIDGE)],
                   position=(t * ln / n - 0.01, 0), scale=((ln / n + 0.02) / 2, 1)) for t in range(n)]
    kids += [P.node("PostL", [P.sprite(f"levels/bridge_post{level}", P.ORDER_BRIDGE)], position=(0.15, 0)),
             P.node("PostR", [P.sprite(f"levels/bridge_post{level}", P.ORDER_BRIDGE)], position=(ln - 0.15, 0))]
    return P.node(f"Bridge{i}", [P.box((ln, 0.3), (ln / 2, -0.15), friction=1.0)], kids,
                  position=(x0 - 0.3, h), layer=P.LAYER_BRIDGE)


def roof_object(i, rf, level):
    """A low beam: one solid on the default layer (not ground: nothing stands on it or is carried
    by it), its lower corners cut so a head that meets an end slides under it; posts behind the path."""
    x0, x1, h, clear = rf
    ln, b = x1 - x0, ROOF_BEVEL
    n = max(1, math.ceil(ln / 2 - 0.05))
    kids = [P.node(f"Beam{t}", [P.sprite(f"levels/roof{level}", P.ORDER_BRIDGE)],
                   position=(t * ln / n - 0.01, 0), scale=((ln / n + 0.02) / 2, 1)) for t in range(n)]
    kids += [P.node(f"Post{side}", [P.sprite(f"levels/roof_post{level}", P.ORDER_DECO)], position=(x, -clear),
                    scale=(1, clear / ROOF_CLEAR)) for side, x in (("L", 0.35), ("R", ln - 0.35))]
    shape = [(0, b), (b, 0), (ln - b, 0), (ln, b), (ln, ROOF_THICK), (0, ROOF_THICK)]
    return P.node(f"Roof{i}", [P.polygon(shape, friction=0.0)], kids, position=(x0, h + clear))


def hazard_row(name, x0, x1, y, level, collider_height, pit=False):
    """A strip of hazard art over one solid box: pit floors and spring fields."""
    w = x1 - x0
    art, _ = P.HAZARD_ART[level]
    n = max(1, round(w / 0.9))
    kids = [P.node(f"Art{t}", [P.sprite(art)], position=((t + 0.5) * w / n, 0)) for t in range(n)]
    if pit:  # the floor of the gap, in the shade of its walls
        kids.insert(0, fill("Floor", 0, 0.1, w, level, "#8a8a8aff"))
    return P.node(name, [P.box((w, collider_height), (w / 2, collider_height / 2))], kids,
                  position=(x0, y), tag=P.TAG_DEAD, layer=P.LAYER_PROPS)


def scenery(mb, level, rng):
    out = []
    free = []
    for g in mb.ground:
        x = g[0] + 2.0
        while x < g[1] - 2.0:
            if not any(a - 1.0 <= x <= b + 1.0 for a, b in mb.blocked) and \
               not any(abs(x - hx) < 1.5 for hx, _ in mb.hazards):
                free.append((x, g[2]))
            x += rng.uniform(5.0, 10.0)
    for i, (x, h) in enumerate(free):
        big = rng.random() < 0.4
        out.append(P.node(f"Deco{i}", [P.sprite(f"levels/deco{level}{'b' if big else 'a'}", P.ORDER_DECO)],
                          position=(x, h - 0.05), scale=(rng.choice((1, -1)), 1)))
    return out


def place_pickups(mb, sk, where):
    """Four cups near fifths of the length, then exactly the skeleton's carrots in rows."""
    rows = [[p for p in row if not any(a <= p[0] <= b for a, b in mb.blocked)] for row in mb.rows]
    rows = [r for r in rows if r]
    slots = sorted((p, ri, pi) for ri, row in enumerate(rows) for pi, p in enumerate(row))
    cups, taken = [], set()
    # One cup hangs on the arc of a sprinting bounce: a walking bounce comes down 10 units past
    # the spring, a sprinting one flies on past that cup. The spring nearest a fifth carries it.
    targets = [sk["length"] * k / 5 for k in range(1, 5)]
    if mb.springs:
        sx, sh = min(mb.springs, key=lambda s: min(abs(s[0] + SPRINT_CUP[0] - t) for t in targets))
        k = min(range(4), key=lambda k: abs(sx + SPRINT_CUP[0] - targets[k]))
        targets.pop(k)
        cups.append((round(sx + SPRINT_CUP[0], 3), round(sh + SPRINT_CUP[1], 3)))
    for target in targets:
        best = min((s for s in slots if (s[1], s[2]) not in taken), key=lambda s: abs(s[0][0] - target))
        cups.append(best[0])
        for dp in (-1, 0, 1):
            taken.add((best[1], best[2] + dp))
    rows = [[p for pi, p in enumerate(row) if (ri, pi) not in taken] for ri, row in enumerate(rows)]
    # Rows split where a cup took slots: keep contiguous runs only.
    runs = []
    for row in rows:
        cur = []
        for p in row:
            if cur and p[0] - cur[-1][0] > SLOT_STEP * 1.5:
                runs.append(cur)
                cur = []
            cur.append(p)
        if cur:
            runs.append(cur)
    total = sum(len(r) for r in runs)
    want = sk["carrots"]
    if total < want:
        sys.exit(f"{where}: room for {total} carrots on the running line, the skeleton wants {want}")
    # Largest remainder over the runs, then a centred stretch of each run.
    share = [want * len(r) / total for r in runs]
    counts = [int(s) for s in share]
    for i in sorted(range(len(runs)), key=lambda i: share[i] - counts[i], reverse=True)[:want - sum(counts)]:
        counts[i] += 1
    carrots = []
    for r, c in zip(runs, counts):
        start = (len(r) - c) // 2
        carrots += r[start:start + c]
    return cups, carrots


KILL_PLANE_MARGIN = 2.0  # under the lowest collider's bottom


def lowest_collider(nodes, y=0.0, sy=1.0):
    """The lowest point of any collider under these nodes, in the parent's frame."""
    low = math.inf
    for n in nodes:
        ny = y + sy * n.get("position", [0, 0])[1]
        nsy = sy * n.get("scale", [1, 1])[1]
        for c in n.get("components", []):
            t = c["type"]
            if t == "BoxCollider":
                ys = [c["offset"][1] - c["size"][1] / 2, c["offset"][1] + c["size"][1] / 2]
            elif t == "PolygonCollider":
                ys = [p[1] for p in c["points"]]
            elif t == "CircleCollider":
                ys = [-c["radius"], c["radius"]]
            else:
                continue
            low = min(low, ny + min(nsy * v for v in ys))
        low = min(low, lowest_collider(n.get("children", []), ny, nsy))
    return low


def build_map(level, mapno, design, sk, where, floor=None):
    rng = random.Random(design["seed"] if design["seed"] is not None else level * 100 + mapno)
    d = design["difficulty"] if design["difficulty"] is not None else (level * 10 + mapno) / 29
    length = sk["length"]
    cps = checkpoint_xs(sk)
    mb = MapBuilder(level, mapno, rng)
    # Behind the start nothing is reachable: no pickups there.
    mb.flat(START_LOCAL_X + 1.0 - START_PAD[0], slots=False)
    mb.flat(START_PAD[1] - mb.x)
    fixed = cps + [length]
    ends = [fx - (CP_PAD if k < len(cps) else FINISH_LEAD) for k, fx in enumerate(fixed)]
    begins = [START_PAD[1]] + [x + CP_PAD for x in cps]
    # The stretches that get the first hill and valley.
    order = list(range(len(fixed)))
    rng.shuffle(order)
    written = design["stretches"]
    # A generated stretch 0 opens with a few seconds of plain running after the start.
    opening = f"run {rng.randint(6, 10)}" if not written.get(0) else "run 0"
    rooms = [e - b - (piece_length(opening) if k == 0 else 0) for k, (b, e) in enumerate(zip(begins, ends))]
    todo = [k for k in range(len(fixed)) if not written.get(k)]
    if todo:
        # The written stretches count towards the map's quota; the generated ones make up the rest.
        q = quota(d, sk, floor or {})
        probe = MapBuilder(level, mapno, random.Random(0))
        for k, pieces in written.items():
            for p in pieces:
                probe.piece(p, f"{where} stretch{k}")
        have = {"hazards": len(probe.hazards), "gaps": len(probe.pits) - len(probe.bridges),
                "springs": len(probe.springs), "bridges": len(probe.bridges)}
        q = {k: max(0, v - have[k]) for k, v in q.items()}
        kinds = quota_pieces(d, q)
        for _ in range(30):
            plan = plan_stretches(rng, d, [rooms[k] for k in todo], kinds,
                                  [todo.index(k) for k in order if k in todo], gap_width(level, mapno))
            if plan:
                break
        else:
            sys.exit(f"{where}: {len(kinds)} pieces for {q} do not fit; lower DENSITY or lengthen the skeleton")
    stretches = []
    for k in range(len(fixed)):
        if k in todo:
            pieces = ([opening] if k == 0 else []) + plan[todo.index(k)]
        else:
            pieces = written[k]
        stretches.append(pieces)
        for p in pieces:
            mb.piece(p, f"{where} stretch{k}")
        if mb.x > ends[k] + 1e-6 or abs(mb.h) > 1e-6:
            sys.exit(f"{where} stretch{k}: the pieces run to x={mb.x:.2f}, past the fixed point's ground at {ends[k]}")
        mb.flat(ends[k] - mb.x)
        if k < len(cps):
            mb.flat(2 * CP_PAD)
    mb.flat(FINISH_LEAD - 1.0)
    mb.flat(1.0 + FINISH_TAIL, slots=False)  # the run stops at the finish line
    mb.ground[-1][4] = True
    cups, carrots = place_pickups(mb, sk, where)
    if not design["stretches"]:
        have = {p.split()[0].removeprefix("roof") for st in stretches for p in st}
        missing = {"spring", "bridge", "hazard"} - have
        if missing:
            sys.exit(f"{where}: no room for {', '.join(sorted(missing))}; change the seed or the skeleton")

    name = f"{level}{mapno}"
    groups = {
        "Ground": [ground_object(i, g, level, rng) for i, g in enumerate(mb.ground)],
        "Slopes": [slope_object(i, s, level) for i, s in enumerate(mb.slopes)],
        "Bridges": [bridge_object(i, b, level) for i, b in enumerate(mb.bridges)],
        "Roofs": [roof_object(i, rf, level) for i, rf in enumerate(mb.roofs)],
        "Hazards": [P.hazard(level, f"dead{i}", (x, h)) for i, (x, h) in enumerate(mb.hazards)]
        + [hazard_row(f"Pit{i}", a - 0.05, b + 0.05, h + P.PIT_FLOOR, level, 0.6, pit=True) for i, (a, b, h) in enumerate(mb.pits)]
        + [hazard_row(f"Field{i}", a, b, h, level, 0.55) for i, (a, b, h) in enumerate(mb.fields)],
        "Springs": [P.spring(f"Spring{i}", (x, h)) for i, (x, h) in enumerate(mb.springs)],
        "Carrots": [P.carrot(f"carrot{i}", p) for i, p in enumerate(carrots)],
        "Cups": [P.cup(f"cup{i}", p) for i, p in enumerate(cups)],
        "CheckPoints": [P.check_point(f"checkPoint{i + 1}", (x, 0), level) for i, x in enumerate(cps)],
        "Finish": [P.finish("finish", (length, 0))],
        "Scenery": scenery(mb, level, rng),
    }
    kids = [P.node(k, [], v) for k, v in groups.items()]
    # Below all of the map's ground the bunny dies as on a hazard.
    plane = {"type": "KillPlane", "height": P.r(lowest_collider(kids) - KILL_PLANE_MARGIN)}
    root = P.node(name, [plane], kids)
    stats = {"name": name, "length": length, "carrots": len(carrots), "checkpoints": len(cps),
             "springs": len(mb.springs), "hazards": len(mb.hazards) + len(mb.fields),
             "standing": len(mb.hazards), "gaps": len(mb.pits) - len(mb.bridges),
             "bridges": len(mb.bridges), "slopes": len(mb.slopes), "stretches": stretches,
             "jumps": sorted(mb.jumps), "slope_spans": [(x0, run) for x0, _, run, _ in mb.slopes],
             "geo": W.geometry(mb, length)}
    return {"format": 1, "objects": [root]}, stats


def datamap(skeletons):
    ox, oy = MAP_ORIGIN[0], MAP_ORIGIN[1]
    start = f"{num(START_LOCAL_X + ox)} {num(RUN_HEIGHT + oy)}"
    entries = []
    for m in range(10):
        sk = skeletons[m]
        cps = checkpoint_xs(sk)
        entries.append({
            "carrot": sk["carrots"],
            "checkPoint": sk["checkpoints"],
            "startPointPos": [{"localPos": start}, {"realPos": start}],
            "endPointPos": [{"localPos": f"{num(sk['length'] + ox)} {num(RUN_HEIGHT + oy)}"}],
            "checkPointLocalPos": [{"pos": f"{num(x + ox)} {num(oy)}"} for x in cps],
            "checkPointReallPos": [{"pos": f"{num(x + ox)} {num(RUN_HEIGHT + oy)}"} for x in cps],
        })
    return {"Esp0": entries}


def write_json(path, doc, indent=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=indent, separators=(",", ":") if indent is None else None)
        f.write("\n")


def write_props():
    for name, fn in P.PROP_TEMPLATES.items():
        write_json(os.path.join(ASSETS, "resources", "props", f"{name}.object.json"),
                   {"format": 1, "objects": [fn()]}, indent=1)
    clips, controllers = P.animations()
    for name, doc in clips.items():
        write_json(os.path.join(ASSETS, "animations", f"{name}.anim.json"), doc, indent=1)
    for name, doc in controllers.items():
        write_json(os.path.join(ASSETS, "animations", f"{name}.controller.json"), doc, indent=1)
    for name, pivot in P.SPRITE_PIVOTS.items():
        write_json(os.path.join(ASSETS, "sprites", f"{name}.sprite.json"), {"pivot": [round(pivot[0], 4), round(pivot[1], 4)]})


def build_all(skeletons, maps, source):
    """Yields (name, document, stats) of the thirty maps in order."""
    by_name = {}
    for lvl in range(3):
        for m in range(10):
            name = f"{lvl}{m}"
            # No map holds fewer hazards, gaps, springs or bridges than the one before it in its
            # level or the same map one level down.
            prev = [by_name[n] for n in (f"{lvl}{m - 1}" if m else None, f"{lvl - 1}{m}" if lvl else None) if n]
            floor = {k: max([s["standing" if k == "hazards" else k] for s in prev], default=0) for k in DENSITY}
            floor["density"] = max([s["hazards"] / s["length"] for s in prev], default=0)
            doc, stats = build_map(lvl, m, maps[name], skeletons[m], f"{source}: map {name}", floor)
            by_name[name] = stats
            yield name, doc, stats


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--docs", action="store_true", help="also write docs/maps.md (screenshots, bot results)")
    ap.add_argument("--check", action="store_true", help="fail when the committed outputs are not what the sources build")
    ap.add_argument("--show", metavar="LM", help="print a map's source line with its stretches written out")
    ap.add_argument("--source", default=os.path.join(HERE, "maps.txt"))
    args = ap.parse_args()
    global ASSETS
    if args.check:
        real, ASSETS = ASSETS, tempfile.mkdtemp(prefix="mdmaps")
    skeletons, maps = parse_source(args.source)
    write_props()
    all_stats = []
    for name, doc, stats in build_all(skeletons, maps, args.source):
        write_json(os.path.join(ASSETS, "resources", f"{name}.object.json"), doc)
        all_stats.append(stats)
    write_json(os.path.join(ASSETS, "resources", "DataMap.json"), datamap(skeletons), indent=1)
    if args.show:
        st = next((x for x in all_stats if x["name"] == args.show), None)
        if not st:
            sys.exit(f"no map {args.show}")
        seed = maps[args.show]["seed"]
        parts = [f"map {args.show}"] + ([f"seed={seed}"] if seed is not None else [])
        parts += [f"stretch{k}=" + ",".join(p) for k, p in enumerate(st["stretches"])]
        print(" ".join(parts))
    print(f"built {len(all_stats)} maps, DataMap and {len(P.PROP_TEMPLATES)} prop templates")
    if args.check:
        stale = []
        for folder, _, files in os.walk(ASSETS):
            for f in files:
                rel = os.path.relpath(os.path.join(folder, f), ASSETS)
                mine = open(os.path.join(folder, f), "rb").read()
                try:
                    theirs = open(os.path.join(real, rel), "rb").read()
                except OSError:
                    theirs = None
                if mine != theirs:
                    stale.append(rel)
        import shutil
        shutil.rmtree(ASSETS, ignore_errors=True)
        if stale:
            sys.exit("not rebuilt from tools/maps (run tools/maps/build_maps.py): " + ", ".join(sorted(stale)[:10]))
        print("every built file matches its sources")
        return
    with open(os.path.join(tempfile.gettempdir(), "meadowdash_map_stats.json"), "w") as f:
        json.dump(all_stats, f)
    if args.docs:
        import docs
        docs.write(ROOT, all_stats)


if __name__ == "__main__":
    main()
