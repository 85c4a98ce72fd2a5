"""The bunny as scene data: bunny() returns the "Bunny" root object for the
gameplay scene (scene_kit style) and writes the assets it names: its
animation clips and controller (assets/animations/bunny_*.anim.json,
bunny.controller.json) and its material (assets/materials/bunny.json).

The five body parts hang under a "Skin" pivot so whole-body poses (the flip,
the squash of a landing) turn every part together; the root itself is left
to the code (slope tilts, the death spin). Limb sprites pivot at the hip or
shoulder (see tools/art/bunny/make_svgs.py), so a rotation key swings a limb.

Physics, as the maps are designed against it (gravity 40, one step a frame):
a chamfered box 0.6 wide from 0.6 below the origin to 0.5 above, friction 1,
no rotation by the physics. A keyboard jump (13.5) rises 2.28 and stays up
0.68 s on flat ground: 3.4 units far at run speed 5, 6.8 at sprint speed 10;
the on-screen jump (12) rises 1.8 in 0.6 s: 3.0 and 6.0 far.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PPU = 108.0
SKINS = 5

# Where each part's pivot sits in the bunny's frame (px of the drawing frame,
# relative to the character's origin, y up); mirrors make_svgs.py.
PIVOTS = {
    "Body": (0, 0),
    "LeftLeg": (-8, -16),
    "RightLeg": (6, -16),
    "LeftHand": (12, 6),
    "RightHand": (22, 4),
}
# Drawing order: far limbs behind the body, near ones in front.
ORDER = {"LeftHand": 9, "LeftLeg": 9, "Body": 10, "RightLeg": 11, "RightHand": 12}
SPRITE_OF = {"Body": "body", "LeftLeg": "leftLeg", "RightLeg": "rightLeg", "LeftHand": "leftHand",
             "RightHand": "rightHand"}
LIMBS = ("LeftLeg", "RightLeg", "LeftHand", "RightHand")

# ---------------------------------------------------------------- animation


def _pose(skin_y=0.0, skin_rot=0.0, skin_scale=(1, 1), **limbs):
    """A whole-body pose: limb angles in degrees, Skin offset, turn and scale."""
    p = {"Skin.position": [0, skin_y, 0], "Skin.rotation": [0, 0, skin_rot],
         "Skin.scale": [skin_scale[0], skin_scale[1], 1]}
    for limb in LIMBS:
        p[limb] = [0, 0, limbs.get(limb, 0)]
    return p


def _clip(length, loop, keys):
    """keys: [(t, pose)], every pose keyed on every track, so switching clips
    never leaves a limb where another clip put it."""
    tracks = []
    for name in keys[0][1]:
        path, _, prop = name.partition(".")
        prop = prop or "rotation"
        path = "Skin" if path == "Skin" else "Skin/" + path
        tracks.append({"path": path, "property": prop,
                       "keys": [{"t": round(t, 4), "v": pose[name]} for t, pose in keys]})
    return {"format": 1, "length": length, "loop": loop, "tracks": tracks}


def _cycle(period, swing, arm, bob):
    """A run cycle starting and ending on the legs crossing, so run and sprint
    share their first pose (the sprint state is restarted from it)."""
    keys = []
    for i in range(9):
        t = period * i / 8
        ph = 2 * math.pi * i / 8
        s = math.sin(ph)
        keys.append((t, _pose(skin_y=round(bob * abs(math.cos(ph)), 4),
                              LeftLeg=round(-swing * s, 2), RightLeg=round(swing * s, 2),
                              LeftHand=round(arm * s, 2), RightHand=round(-arm * s, 2))))
    return _clip(period, True, keys)


def clips():
    neutral = _pose()
    tuck = _pose(skin_y=0.05, LeftLeg=55, RightLeg=35, LeftHand=-110, RightHand=-140)
    fall = _pose(skin_y=0.02, skin_rot=6, LeftLeg=-25, RightLeg=20, LeftHand=-150, RightHand=-165)
    return {
        # Walk-speed run and the sprint with longer, quicker strides. No lean:
        # the sprint hands back to the run at every pass for one frame before
        # the code restarts it, so both must open on the same pose.
        "bunny_run": _cycle(0.4, 38, 30, 0.05),
        "bunny_sprint": _cycle(0.28, 58, 48, 0.05),
        # Three jumps: a tucked hop, a front flip, a star jump with a stretch.
        "bunny_jump1": _clip(0.45, False, [(0, neutral), (0.12, tuck), (0.35, tuck), (0.45, fall)]),
        "bunny_jump2": _clip(0.45, False, [
            (0, _pose(LeftLeg=40, RightLeg=40, LeftHand=-60, RightHand=-60)),
            (0.38, _pose(skin_rot=-360, LeftLeg=40, RightLeg=40, LeftHand=-60, RightHand=-60)),
            (0.45, dict(fall, **{"Skin.rotation": [0, 0, -354]}))]),
        "bunny_jump3": _clip(0.45, False, [
            (0, _pose(skin_scale=(0.9, 1.12))),
            (0.15, _pose(skin_scale=(1.05, 0.97), LeftLeg=-40, RightLeg=45, LeftHand=-120, RightHand=-60)),
            (0.35, _pose(LeftLeg=-40, RightLeg=45, LeftHand=-120, RightHand=-60)),
            (0.45, fall)]),
        # Falling: arms up, legs reaching for the ground, a small wiggle.
        "bunny_fall": _clip(0.25, False, [(0, fall), (0.25, dict(fall, LeftLeg=[0, 0, -15], RightLeg=[0, 0, 30]))]),
        # Sliding down a slope: crouched, feet first; on the flat part, lower still.
        "bunny_slide": _clip(0.1, True, [(t, _pose(skin_y=-0.08, skin_scale=(1.08, 0.88), LeftLeg=70, RightLeg=80,
                                                   LeftHand=-40, RightHand=-30)) for t in (0, 0.1)]),
        "bunny_slide1": _clip(0.1, True, [(t, _pose(skin_y=-0.14, skin_rot=8, skin_scale=(1.12, 0.8), LeftLeg=85,
                                                    RightLeg=90, LeftHand=-170, RightHand=-160)) for t in (0, 0.1)]),
        # The flash power-up's glow breathes.
        "bunny_flash": {"format": 1, "length": 0.6, "loop": True, "tracks": [
            {"path": "", "property": "scale", "keys": [{"t": 0, "v": [1, 1, 1]}, {"t": 0.3, "v": [1.15, 1.15, 1]},
                                                       {"t": 0.6, "v": [1, 1, 1]}]},
            {"path": "", "property": "color", "keys": [{"t": 0, "v": [1, 1, 1, 0.8]}, {"t": 0.3, "v": [1, 1, 1, 1]},
                                                       {"t": 0.6, "v": [1, 1, 1, 0.8]}]}]},
    }


def controller():
    states = [("run", "bunny_run"), ("moveFast", "bunny_sprint"), ("jump1", "bunny_jump1"),
              ("jump2", "bunny_jump2"), ("jump3", "bunny_jump3"), ("fall", "bunny_fall"),
              ("slide", "bunny_slide"), ("slide1", "bunny_slide1")]
    return {
        "format": 1, "parameters": ["Slide", "Slide1"], "default": "run",
        "states": [{"name": n, "clip": c} for n, c in states],
        "transitions": [
            # The slope surfaces' flags win over everything else.
            {"from": "*", "to": "slide1", "when": {"Slide1": True}},
            {"from": "*", "to": "slide", "when": {"Slide": True, "Slide1": False}},
            {"from": "slide", "to": "run", "when": {"Slide": False}},
            {"from": "slide1", "to": "run", "when": {"Slide1": False}},
            # A jump ends in the fall pose, then the run; the code restarts the
            # sprint while it lasts, so one sprint pass hands back to the run.
            {"from": "jump1", "to": "fall", "exitTime": 1},
            {"from": "jump2", "to": "fall", "exitTime": 1},
            {"from": "jump3", "to": "fall", "exitTime": 1},
            {"from": "fall", "to": "run", "exitTime": 1},
            {"from": "moveFast", "to": "run", "exitTime": 1},
        ]}


def write_assets(assets=None):
    if assets is None:
        from scene_kit import assets_dir
        assets = assets_dir()
    anim_dir = os.path.join(assets, "animations")
    os.makedirs(anim_dir, exist_ok=True)
    for name, clip in clips().items():
        _write(os.path.join(anim_dir, name + ".anim.json"), clip)
    _write(os.path.join(anim_dir, "bunny.controller.json"), controller())
    _write(os.path.join(anim_dir, "bunny_flash.controller.json"),
           {"format": 1, "default": "glow", "states": [{"name": "glow", "clip": "bunny_flash"}]})
    mat_dir = os.path.join(assets, "materials")
    os.makedirs(mat_dir, exist_ok=True)
    _write(os.path.join(mat_dir, "bunny.json"), {"texture": "bunny/body0", "repeat": False})


def _write(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------- the object


def _obj(name, components=(), children=(), position=(0, 0, 0), active=True, **kw):
    o = {"name": name, "position": list(position)}
    o.update(kw)
    if not active:
        o["active"] = False
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def _px(p):
    return [round(p[0] / PPU, 4), round(p[1] / PPU, 4), 0]


def bunny(position=(-4, -0.5, 0), write=True):
    """The "Bunny" root object; also writes its animation and material assets."""
    if write:
        write_assets()
    parts = [_obj(part, [{"type": "SpriteRenderer", "sprite": f"bunny/{SPRITE_OF[part]}0",
                          "sortingOrder": ORDER[part]}], position=_px(PIVOTS[part]))
             for part in ("LeftHand", "LeftLeg", "Body", "RightLeg", "RightHand")]
    skins = {f"bunny{SPRITE_OF[p][0].upper()}{SPRITE_OF[p][1:]}": [f"bunny/{SPRITE_OF[p]}{i}" for i in range(SKINS)]
             for p in SPRITE_OF}
    half_w, top, bottom, chamfer = 0.3, 0.5, -0.6, 0.15
    return _obj("Bunny", tag="Player", layer="Player", position=list(position), components=[
        {"type": "RigidBody", "bodyType": "dynamic", "fixedRotation": True},
        {"type": "PolygonCollider", "friction": 1, "points": [
            [-half_w, bottom + chamfer], [-half_w + chamfer, bottom], [half_w - chamfer, bottom],
            [half_w, bottom + chamfer], [half_w, top], [-half_w, top]]},
        {"type": "Animator", "controller": "bunny"},
        {"type": "PlayerController", "_body": ".", "_anim": ".", "checkGroundPos": "Bunny/GroundCheck",
         "bunnyTexture": ["bunny/body0", "bunny/body1"], "materialBunny": "bunny",
         "leftLeg": "Bunny/Skin/LeftLeg", "rightLeg": "Bunny/Skin/RightLeg", "leftHand": "Bunny/Skin/LeftHand",
         "rightHand": "Bunny/Skin/RightHand", "body": "Bunny/Skin/Body", "canSlide": True, **skins},
    ], children=[
        _obj("GroundCheck", position=(0, bottom, 0)),
        _obj("Flash", [{"type": "SpriteRenderer", "sprite": "bunny/flash_glow", "sortingOrder": 8},
                       {"type": "Animator", "controller": "bunny_flash"}], position=(0.05, 0.15, 0), active=False),
        _obj("Skin", children=parts),
    ])


# Ghost parts draw over the props (order 4) and behind the bunny (9 and up).
GHOST_ORDER = {"LeftHand": 5, "LeftLeg": 5, "Body": 6, "RightLeg": 7, "RightHand": 7}


def ghost(game_component):
    """The "Ghost" root object: the bunny's look without body, collider or
    controller, posed each step by `game_component` (the run clock and ghost
    behaviour, bound by the caller) from the stored path of the best finish."""
    parts = [_obj(part, [{"type": "SpriteRenderer", "sprite": f"bunny/{SPRITE_OF[part]}0",
                          "sortingOrder": GHOST_ORDER[part], "color": "#ffffff73"}], position=_px(PIVOTS[part]))
             for part in ("LeftHand", "LeftLeg", "Body", "RightLeg", "RightHand")]
    comps = [{"type": "Animator", "controller": "bunny"}]
    if game_component:
        comps.append(game_component)
    return _obj("Ghost", position=(-4, -0.5, 0), components=comps, children=[_obj("Skin", children=parts)])
