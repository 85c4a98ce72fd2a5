"""Every jump's timing window, from a map's geometry: the run is stepped frame by frame as the
game steps it (1/60 s, gravity 40, the keyboard jump's 13.5 up, the body a chamfered box 0.6
wide from 0.6 below its origin to 0.5 above) at walking (5) or sprinting (10) speed. Where the
run would die, each press time before it is tried with the earlier presses where they were;
the window is the stretch of press frames that get past (land, and die nowhere before the next
obstacle). A low beam stops the head on the way up. The run then presses in its middle and goes on.

windows(geometry, speed, start_x) -> [Jump(x, first, last, ...)] in the builder's map-local units;
run as a script it checks the maps (see main)."""
import bisect
import math
import os
import sys
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cpp_consts  # noqa: E402

_TUNING = cpp_consts.floats(cpp_consts.RUN_TUNING_H)
FRAME = 1 / 60
GRAVITY = -40.0
JUMP = _TUNING["kKeyboardJump.velocity"]
SPRING = _TUNING["kSpringVelocity"]
HALF_W, TOP, CHAMFER = 0.3, 1.1, 0.15   # body: x +-0.3, bottom to top 1.1, corners cut 0.15
GROUND_CHECK = _TUNING["kKeyboardJump.bridgeRadius"]  # ground within this of the feet allows a jump
# The two jumps: the A key's, and the on-screen button's (weaker, and nearer a bridge).
CONTROLS = {"keys": (_TUNING["kKeyboardJump.velocity"], _TUNING["kKeyboardJump.bridgeRadius"]),
            "touch": (_TUNING["kJump.velocity"], _TUNING["kJump.bridgeRadius"])}


def use_controls(name):
    """Steps later runs with this jump ("keys" or "touch")."""
    global JUMP, GROUND_CHECK
    JUMP, GROUND_CHECK = CONTROLS[name]
STEP_UP, STEP_DOWN = 0.2, 0.3
WALK, SPRINT = _TUNING["kRunSpeed"], _TUNING["kSprintSpeed"]
NO_GROUND = -1e9


@dataclass
class Jump:
    x: float            # where the centred press happens (body origin, map-local)
    first: int          # the window: first and last press frame that get past, counted from the start
    last: int
    obstacle: float     # where the run without this jump dies
    dependent: int = 0  # narrowest width when the previous press moves inside its window's middle half

    @property
    def width(self):
        return self.last - self.first + 1


class Course:
    def __init__(self, geo):
        # Surfaces: flat pieces and bridges (x0, x1, h0, h1), slopes the same with h0 != h1.
        surf = []
        for x0, x1, h, *_ in geo["ground"]:
            surf.append((x0, x1, h, h))
        for x0, h0, run, dh in geo["slopes"]:
            surf.append((x0, x0 + run, h0, h0 + dh))
        for x0, x1, h in geo["bridges"]:
            surf.append((x0 - 0.3, x1 + 0.3, h, h))
        surf.sort()
        self.surf = surf
        self.starts = [s[0] for s in surf]
        self.hazards = sorted(geo["hazards"])     # boxes (x0, y0, x1, y1)
        self.hx = [h[0] for h in self.hazards]
        self.springs = sorted(geo["springs"])     # boxes
        self.pit_floor = -2.2                     # below the surface: the hazard strip in a gap
        self.roofs = sorted(geo.get("roofs", []))  # (x0, x1, underside): low beams
        self.finish = geo["finish"]

    def surface(self, x):
        """Top of what stands at x, NO_GROUND over a gap."""
        i = bisect.bisect_right(self.starts, x)
        best = NO_GROUND
        for s in self.surf[max(0, i - 3):i]:
            if s[0] <= x <= s[1]:
                h = s[2] + (s[3] - s[2]) * (x - s[0]) / (s[1] - s[0]) if s[1] > s[0] else s[2]
                best = max(best, h)
        return best

    def support(self, x, y, rise):
        """The highest surface under the body's bottom edge at or below y + rise; None when a
        surface stands higher than that across the body (a wall)."""
        best = NO_GROUND
        # The flat of the bottom edge, between the cut corners.
        for dx in (-HALF_W + CHAMFER, 0.0, HALF_W - CHAMFER):
            h = self.surface(x + dx)
            if h == NO_GROUND:
                continue
            if h > y + rise:
                return None
            best = max(best, h)
        return best

    def can_jump(self, x, y):
        for dx in (-GROUND_CHECK, 0.0, GROUND_CHECK):
            h = self.surface(x + dx)
            if h > NO_GROUND and abs(h - y) <= GROUND_CHECK - abs(dx) * 0.5 + 0.05:
                return True
        return False

    def touches(self, boxes, keys, x, y):
        """The index of a box the body touches, else None. The chamfered body is two boxes: the
        full width above its cut corners, the middle below."""
        i = bisect.bisect_right(keys, x + HALF_W)
        for n in range(max(0, i - 8), i):
            b = boxes[n]
            if b[2] <= x - HALF_W or b[3] <= y or b[1] >= y + TOP:
                continue
            if b[3] > y + CHAMFER or (b[0] < x + HALF_W - CHAMFER and b[2] > x - HALF_W + CHAMFER):
                return n
        return None

    def ceiling(self, x):
        """The underside of a beam over the body at x, else None."""
        low = None
        for x0, x1, under in self.roofs:
            if x0 < x + HALF_W and x - HALF_W < x1:
                low = under if low is None else min(low, under)
        return low

    def gap_at(self, x):
        """Where the gap around x begins (what a fall there dies in)."""
        i = bisect.bisect_right(self.starts, x)
        ends = [s[1] for s in self.surf[:i] if s[1] <= x + 1e-6]
        return round(max(ends), 2) if ends else None

    def start(self, x):
        return (0, x, self.surface(x), 0.0, True)

    def run(self, state, speed, presses, until_x, trail=None):
        """Steps from `state` (frame, x, bottom y, vertical speed, grounded) with the given press
        frames. Returns (fate, frame, x, landed): fate None (alive) or what killed it (a hazard's
        index, or ("gap", where it begins)), landed the frames at which the body came down from
        the air. With `trail`, each frame's starting state."""
        k, x, y, vy, grounded = state
        press = set(presses)
        landed = []
        skeys = [s[0] for s in self.springs]
        while x < until_x and x < self.finish:
            if trail is not None:
                trail.append((k, x, y, vy, grounded))
            jumping = k in press
            if not grounded:
                vy += GRAVITY * FRAME
                ny = y + vy * FRAME
                s = self.support(x, y, 0.05)
                if s is None:
                    return ("gap", self.gap_at(x)), k, x, landed  # against a wall, down into the gap
                if vy <= 0 and s > NO_GROUND and ny <= s:
                    ny, vy, grounded = s, 0.0, True
                    landed.append(k)
                elif vy > 0 and self.roofs:
                    roof = self.ceiling(x)
                    if roof is not None and ny + TOP > roof:
                        ny, vy = roof - TOP, 0.0  # the head meets a beam
                y = ny
            x += speed * FRAME
            s = self.support(x, y, STEP_UP if grounded else 0.05)
            if s is None:
                return ("gap", self.gap_at(x)), k, x, landed
            if grounded:
                if s == NO_GROUND or s < y - STEP_DOWN:
                    grounded, vy = False, 0.0
                else:
                    y = s
            if jumping and (grounded or self.can_jump(x, y)) and vy <= 0.5:
                vy, grounded = JUMP, False
            if y < self.pit_floor - 1:
                return ("gap", self.gap_at(x)), k, x, landed
            hit = self.touches(self.hazards, self.hx, x, y)
            if hit is not None:
                return hit, k, x, landed
            if self.touches(self.springs, skeys, x, y) is not None:
                vy, grounded = SPRING, False
            k += 1
        return None, k, x, landed


def geometry(mb, length):
    """The course of a MapBuilder (tools/maps/build_maps.py), in map-local units."""
    import props as P
    hz = []
    w, h = P.HAZARD_ART[mb.level][1]
    for x, gh in mb.hazards:
        hz.append((x - w / 2, gh, x + w / 2, gh + h))
    for a, b, gh in mb.fields:
        hz.append((a, gh, b, gh + 0.55))
    springs = [(x - 0.5, gh + 0.1, x + 0.5, gh + 0.7) for x, gh in mb.springs]
    roofs = [(x0, x1, gh + clear) for x0, x1, gh, clear in mb.roofs]
    return {"ground": mb.ground, "slopes": mb.slopes, "bridges": mb.bridges, "hazards": hz,
            "springs": springs, "finish": length, "roofs": roofs}


def windows(geo, speed, start_x, dependent=False):
    """The jumps of a run at `speed` from map-local x `start_x`, each pressed in the middle of its
    window. With `dependent`, each jump also gets its narrowest window over presses of the jump
    before it anywhere in the middle half of that one's window."""
    c = Course(geo)
    presses, jumps = [], []
    state = c.start(start_x)   # the run goes on from here: the frame of the last press
    prev = None                # (states of the run before the last jump, that jump)
    while True:
        trail = []
        fate, k, fx, _ = c.run(state, speed, presses, c.finish, trail)
        if fate is None:
            return jumps
        at = {t[0]: t for t in trail}
        j = window(c, at, speed, k, fx, fate, presses[-1] + 1 if presses else trail[0][0])
        if j is None:
            jumps.append(Jump(fx, k + 1, k, fx))  # width 0: no press gets past
            return jumps
        if dependent and prev is not None:
            j.dependent = dependent_width(c, speed, *prev, fx)
        jumps.append(j)
        mid = (j.first + j.last) // 2
        prev = (at, j)
        presses = [mid]
        state = at[mid]


def window(c, at, speed, k, fail_x, killer, earliest):
    """The first stretch of press frames from `earliest` up to the death at frame k that get past
    it, from the run's states `at`; None when there is none."""
    ok = [j for j in range(max(earliest, k - 90), k + 1) if j in at and clears(c, at[j], speed, [j], fail_x, killer)]
    if not ok:
        return None
    first, last = ok[0], ok[0]
    while last + 1 in ok:
        last += 1
    return Jump(at[(first + last) // 2][1], first, last, fail_x)


def clears(c, state, speed, presses, fail_x, killer):
    """The press gets past `killer`: it comes down after it, and whatever ends the run later is
    something else."""
    fate, k, x, landed = c.run(state, speed, presses, fail_x + 8)
    if fate is None:
        return True
    return bool(landed) and landed[-1] > presses[-1] and fate != killer


def dependent_width(c, speed, at, prev, fail_x):
    """The narrowest window of the jump after `prev` (whose run's states are `at`) over presses of
    `prev` in the middle half of its window; that jump alone, when a press clears both."""
    q = (prev.last - prev.first) / 4
    narrowest = None
    for p in range(math.ceil(prev.first + q), math.floor(prev.last - q) + 1):
        trail = []
        fate, k2, fx, _ = c.run(at[p], speed, [p], fail_x + 3, trail)
        if fate is None or fx > fail_x + 3:
            continue  # from this press the next obstacle is cleared without a jump, or it is another
        j = window(c, {t[0]: t for t in trail}, speed, k2, fx, fate, p + 1)
        w = j.width if j else 0
        narrowest = w if narrowest is None else min(narrowest, w)
    return narrowest


# ---- the check --------------------------------------------------------------------------------

NARROWEST = 4   # frames: a window under this fails the map
TIGHT = 6       # frames: windows under this must not come in pairs, nor depend on the jump before


def report(stats):
    """Per speed: the jumps' windows and what breaks the rules (a list of texts)."""
    out = {}
    for label, speed in (("walk", WALK), ("sprint", SPRINT)):
        import build_maps as B
        jumps = windows(stats["geo"], speed, B.START_LOCAL_X, dependent=True)
        problems = []
        for i, j in enumerate(jumps):
            if j.width < NARROWEST:
                problems.append(f"{label}: the jump at x {j.x:.1f} has a window of {j.width} frames, under {NARROWEST}")
            if i and j.dependent is not None and j.dependent < TIGHT and j.dependent < j.width:
                problems.append(f"{label}: the jump at x {j.x:.1f} narrows to {j.dependent} frames when the one "
                                f"before moves inside the middle of its window")
            if i and j.width < TIGHT and jumps[i - 1].width < TIGHT and j.first - jumps[i - 1].last < 20:
                problems.append(f"{label}: two jumps under {TIGHT} frames close together at x {j.x:.1f}")
        ws = sorted(j.width for j in jumps)
        out[label] = {"jumps": len(ws), "narrowest": ws[0] if ws else None,
                      "median": ws[len(ws) // 2] if ws else None, "under6": sum(w < TIGHT for w in ws),
                      "widths": [j.width for j in jumps], "problems": problems}
    return out


def _report_one(item):
    return item[0], report(item[1])


def check(source, names=None, jobs=6):
    """Builds the maps of `source` in memory and measures their windows: {name: report}."""
    import multiprocessing
    import build_maps as B
    skeletons, maps = B.parse_source(source)
    todo = [(n, st) for n, _, st in B.build_all(skeletons, maps, source) if not names or n in names]
    with multiprocessing.Pool(jobs) as pool:
        return dict(pool.map(_report_one, todo))


def main():
    import argparse
    import json
    import os
    import sys
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Measures every jump's timing window, walking and sprinting, and "
                                 f"fails a map with a window under {NARROWEST} frames.")
    ap.add_argument("--source", default=os.path.join(here, "maps.txt"))
    ap.add_argument("--maps", nargs="*", help="only these maps (\"00\"..\"29\")")
    ap.add_argument("--json", help="write the windows here")
    ap.add_argument("-j", "--jobs", type=int, default=6)
    args = ap.parse_args()
    result = check(args.source, args.maps, args.jobs)
    failed = False
    print("map  walk: jumps narrowest median <6   sprint: jumps narrowest median <6")
    for n in sorted(result):
        w, s = result[n]["walk"], result[n]["sprint"]
        print(f"{n}         {w['jumps']:3d} {w['narrowest']!s:>6} {w['median']!s:>6} {w['under6']:3d}"
              f"           {s['jumps']:3d} {s['narrowest']!s:>6} {s['median']!s:>6} {s['under6']:3d}")
        for label in ("walk", "sprint"):
            for p in result[n][label]["problems"]:
                print(f"  map {n}: {p}")
                failed |= "under" in p and "frames, under" in p
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f)
    if failed:
        sys.exit(f"a jump's window is under {NARROWEST} frames")


if __name__ == "__main__":
    main()
