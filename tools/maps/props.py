"""The prop and level-piece objects the maps are made of, in the engine's
object format, plus their animations. Each function returns one object dict;
positions are in the parent's frame (map-local for map content).

Props stand on their origin (spring, check point, hazard, finish: the origin
is the foot of the prop, on the ground) except the floating pickups (carrot,
cup), whose origin is their centre on the running line."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scenes"))
from scene_kit import scene_object  # noqa: E402

PPU = 108.0
SLOPE_DEG = 28.0
SLOPE_TAN = math.tan(math.radians(SLOPE_DEG))
SLOPE_RUN_PX, SLOPE_DROP_PX, SLOPE_TOP_PX = 406, 216, 40  # tools/art/levels/slope*.svg

# Draw order inside the map: body fill, scenery, surface, bridges, props.
ORDER_FILL, ORDER_DECO, ORDER_TOP, ORDER_BRIDGE, ORDER_PROP = 0, 1, 2, 3, 4

GROUND_DEPTH = 8.0  # ground colliders reach this far below the surface
FILL_DEPTH = 12.0   # and the ground art this far, deeper than any view shows
PIT_FLOOR = -2.8    # top of the hazard strip at the bottom of a gap, below the surface

# Tags and layer names the game tests (game/data/Tags.h; maps.tags_match
# checks that the two agree).
TAG_PLAYER, TAG_MAIN_CAMERA = "Player", "MainCamera"
TAG_DEAD, TAG_CARROT, TAG_CUP, TAG_SPRING = "dead", "carrot", "cup", "Spring"
TAG_CHECK_POINT, TAG_FINISH = "checkPoint", "finish"
TAG_SLOPE_DOWN, TAG_SLOPE_FLAT = "docxuong", "docngang"
TAG_SLOPE_DOWN_BEGIN, TAG_SLOPE_UP_BEGIN, TAG_SLOPE_END = "dongxuongbegin", "doclenbegin", "hetdoc"
LAYER_UI, LAYER_GROUND, LAYER_BRIDGE, LAYER_PLAYER, LAYER_PROPS = "UI", "Ground", "caugo", "Player", "Props"


def r(v):
    return round(v, 4)


def node(name, components=(), children=(), position=(0, 0), tag=None, layer=None, scale=None, active=True,
         rotation=None):
    return scene_object(name, components, children, position=[r(position[0]), r(position[1]), 0], rotation=rotation,
                        scale=None if scale is None else [r(scale[0]), r(scale[1]), 1], tag=tag, layer=layer,
                        active=active)


def sprite(name, order=ORDER_PROP, color=None):
    c = {"type": "SpriteRenderer", "sprite": name, "sortingOrder": order}
    if color:
        c["color"] = color
    return c


def box(size, offset=(0, 0), trigger=False, friction=None):
    c = {"type": "BoxCollider", "size": [r(size[0]), r(size[1])], "offset": [r(offset[0]), r(offset[1])]}
    if trigger:
        c["isTrigger"] = True
    if friction is not None:
        c["friction"] = friction
    return c


def polygon(points, trigger=False, friction=None):
    c = {"type": "PolygonCollider", "points": [[r(x), r(y)] for x, y in points]}
    if trigger:
        c["isTrigger"] = True
    if friction is not None:
        c["friction"] = friction
    return c


def circle(radius, trigger=True):
    return {"type": "CircleCollider", "radius": radius, "isTrigger": trigger}


# ---- pickups, goals, hazards -------------------------------------------------------------------

HAZARD_ART = {  # per level: sprite and solid box (width, height) standing on the origin
    0: ("props/dead0", (0.7, 0.45)),  # steel spikes: the first lesson forgives a grazing foot
    1: ("props/dead1", (0.8, 0.55)),  # thorn bush
    2: ("props/dead2", (0.8, 0.7)),   # saw stump
}
HAZARD_WIDTH = {lvl: art[1][0] for lvl, art in HAZARD_ART.items()}


def carrot(name="carrot", position=(0, 0)):
    return node(name, [
        sprite("props/carrot"),
        circle(0.45),
        {"type": "Animator", "controller": "props/carrot", "enabled": False},
        {"type": "Carrot", "_anim": "."},
    ], children=[
        node("Pop", [sprite("props/carrot", ORDER_PROP + 1)], active=False),
        node("Sparkle", [sprite("props/sparkle", ORDER_PROP + 1)], active=False),
    ], position=position, tag=TAG_CARROT, layer=LAYER_PROPS)


def cup(name="cup", position=(0, 0)):
    return node(name, [
        sprite("props/cup"),
        circle(0.5),
        {"type": "Animator", "controller": "props/cup"},
        {"type": "Cup", "_anim": "."},
    ], children=[
        node("Shine", [sprite("props/cup_shine", ORDER_PROP + 1)], position=(0.22, 0.2)),
        node("Pop", [sprite("props/cup", ORDER_PROP + 1)], active=False),
    ], position=position, tag=TAG_CUP, layer=LAYER_PROPS)


def spring(name="Spring", position=(0, 0)):
    return node(name, [
        sprite("props/spring"),
        box((1.0, 0.6), (0, 0.4), trigger=True),
        {"type": "Animator", "controller": "props/spring"},
        {"type": "Spring"},
    ], position=position, tag=TAG_SPRING, layer=LAYER_PROPS)


def check_point(name="checkPoint", position=(0, 0), level=0):
    # Tall trigger: a bunny passing in a jump still counts the check point. The flag takes the level's colour.
    return node(name, [sprite(f"props/checkpoint{level}"), box((0.6, 8), (0, 4), trigger=True)],
                position=position, tag=TAG_CHECK_POINT, layer=LAYER_PROPS)


def hazard(level=0, name="dead", position=(0, 0)):
    art, (w, h) = HAZARD_ART[level]
    return node(name, [sprite(art), box((w, h), (0, h / 2))], position=position, tag=TAG_DEAD, layer=LAYER_PROPS)


def finish(name="finish", position=(0, 0)):
    return node(name, [sprite("props/finish", ORDER_BRIDGE), box((1.0, 8), (0, 4), trigger=True)],
                position=position, tag=TAG_FINISH, layer=LAYER_PROPS)


PROP_TEMPLATES = {
    TAG_CARROT: carrot, TAG_CUP: cup, TAG_SPRING: spring, TAG_CHECK_POINT: check_point,
    TAG_DEAD: hazard, TAG_FINISH: finish,
}

# Pivots of the world sprites (fractions from the bottom left), so pieces are placed by their foot
# or by the surface line rather than by their centre.
SPRITE_PIVOTS = {
    "props/spring": (0.5, 0.0), "props/spring_pushed": (0.5, 0.0),
    "props/checkpoint0": (36 / 140, 0.03), "props/checkpoint1": (36 / 140, 0.03), "props/checkpoint2": (36 / 140, 0.03),
    # The post a passed check point hoists its flag on (the game swaps it in).
    "props/checkpoint0_post": (36 / 140, 0.03), "props/checkpoint1_post": (36 / 140, 0.03),
    "props/checkpoint2_post": (36 / 140, 0.03),
    "props/dead0": (0.5, 0.02), "props/dead1": (0.5, 0.03), "props/dead2": (0.5, 0.04), "props/finish": (0.5, 0.01),
}
for _lvl in range(3):
    SPRITE_PIVOTS.update({
        f"levels/ground_top{_lvl}": (0.0, (140 - 24) / 140),
        f"levels/ground_fill{_lvl}": (0.0, 1.0),
        f"levels/ground_edge{_lvl}": (0.0, (864 - 24) / 864),
        f"levels/slope{_lvl}": (0.0, SLOPE_DROP_PX / (SLOPE_DROP_PX + SLOPE_TOP_PX)),
        f"levels/slope_band{_lvl}": (0.0, (72 - 20) / 72),
        f"levels/bridge{_lvl}": (0.0, (90 - 2) / 90),
        f"levels/bridge_post{_lvl}": (0.5, 140 / 180),
        f"levels/roof{_lvl}": (0.0, 4 / 76),
        f"levels/roof_post{_lvl}": (0.5, 12 / 381),
        f"levels/deco{_lvl}a": (0.5, 0.04),
        f"levels/deco{_lvl}b": (0.5, 0.03),
    })


# ---- animations ----------------------------------------------------------------------------

def key(t, v):
    return {"t": t, "v": v}


def track(path, prop, *keys):
    return {"path": path, "property": prop, "keys": list(keys)}


def clip(length, tracks, events=(), loop=False, flourish=False):
    d = {"format": 1, "length": length, "loop": loop, "tracks": tracks}
    if events:
        d["events"] = [{"t": t, "op": op} for t, op in events]
    if flourish:  # decoration: cuts and fades under reduced motion
        d["flourish"] = True
    return d


def animations():
    """(clips, controllers) keyed by asset name under assets/animations/."""
    clips = {
        # Collected: the carrot itself vanishes at once (its trigger stays put), a copy pops up,
        # spins and fades, a sparkle bursts; then Hide takes the object away.
        "props/carrot_collect": clip(0.55, [
            track("", "color", key(0, [1, 1, 1, 0])),
            track("Pop", "active", key(0, True)),
            track("Pop", "position", key(0, [0, 0, 0]), key(0.55, [0, 1.4, 0])),
            track("Pop", "rotation", key(0, [0, 0, 0]), key(0.55, [0, 0, 540])),
            track("Pop", "scale", key(0, [1, 1, 1]), key(0.15, [1.35, 1.35, 1]), key(0.55, [0.6, 0.6, 1])),
            track("Pop", "color", key(0, [1, 1, 1, 1]), key(0.25, [1, 1, 1, 1]), key(0.55, [1, 1, 1, 0])),
            track("Sparkle", "active", key(0, True)),
            track("Sparkle", "scale", key(0, [0.3, 0.3, 1]), key(0.35, [1.5, 1.5, 1])),
            track("Sparkle", "color", key(0, [1, 1, 1, 1]), key(0.35, [1, 1, 1, 0])),
        ], [(0.55, "Hide")], flourish=True),
        # Idle cup: a glint grows, turns and fades over the rim, twice a cycle.
        "props/cup_idle": clip(1.6, [
            track("Shine", "scale", key(0, [0.2, 0.2, 1]), key(0.4, [1, 1, 1]), key(0.8, [0.2, 0.2, 1]),
                  key(1.6, [0.2, 0.2, 1])),
            track("Shine", "rotation", key(0, [0, 0, 0]), key(0.8, [0, 0, 90]), key(1.6, [0, 0, 90])),
            track("Shine", "color", key(0, [1, 1, 1, 0]), key(0.4, [1, 1, 1, 1]), key(0.8, [1, 1, 1, 0]),
                  key(1.6, [1, 1, 1, 0])),
        ], loop=True, flourish=True),
        "props/cup_disappear": clip(0.6, [
            track("", "color", key(0, [1, 1, 1, 0])),
            track("Shine", "active", key(0, False)),
            track("Pop", "active", key(0, True)),
            track("Pop", "position", key(0, [0, 0, 0]), key(0.6, [0, 1.2, 0])),
            track("Pop", "scale", key(0, [1, 1, 1]), key(0.2, [1.5, 1.5, 1]), key(0.6, [1.1, 1.1, 1])),
            track("Pop", "color", key(0, [1, 1, 1, 1]), key(0.3, [1, 1, 1, 1]), key(0.6, [1, 1, 1, 0])),
        ], [(0.6, "DestroyCup")], flourish=True),
        "props/spring_idle": clip(1, [track("", "scale", key(0, [1, 1, 1]))], loop=True),
        # The pad squashes under the bunny, shoots up past its rest length and settles.
        "props/spring_push": clip(0.45, [
            track("", "scale", key(0, [1, 1, 1]), key(0.06, [1.12, 0.5, 1]), key(0.18, [0.9, 1.4, 1]),
                  key(0.32, [1.05, 0.9, 1]), key(0.45, [1, 1, 1])),
        ], [(0.45, "PushComplete")]),
    }
    controllers = {
        "props/carrot": {"format": 1, "default": "collect",
                         "states": [{"name": "collect", "clip": "props/carrot_collect"}]},
        "props/cup": {"format": 1, "default": "idle",
                      "states": [{"name": "idle", "clip": "props/cup_idle"},
                                 {"name": "cupdisappear", "clip": "props/cup_disappear"}]},
        "props/spring": {"format": 1, "default": "idle",
                         "states": [{"name": "idle", "clip": "props/spring_idle"},
                                    {"name": "Spring", "clip": "props/spring_push"}]},
    }
    return clips, controllers
