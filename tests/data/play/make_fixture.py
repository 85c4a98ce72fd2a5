#!/usr/bin/env python3
"""Writes the character test fixture: a scene with the bunny, ground, a bridge,
slope triggers and surfaces, one of each prop, a HUD stand-in and a level-data
document. Run from anywhere; the JSON it writes is committed."""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(rel, doc):
    with open(os.path.join(HERE, rel), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def o(name, *components, children=None, position=(0, 0, 0), tag=None, layer=None, active=True):
    d = {"name": name, "position": list(position) + [0] * (3 - len(position))}
    if tag:
        d["tag"] = tag
    if layer:
        d["layer"] = layer
    if not active:
        d["active"] = False
    d["components"] = list(components)
    if children:
        d["children"] = children
    return d


def box(size, trigger=False, friction=1.0):
    return {"type": "BoxCollider", "size": list(size), "isTrigger": trigger, "friction": friction}


def sprite(name="p5"):
    return {"type": "SpriteRenderer", "sprite": name}


def animator(ctrl):
    return {"type": "Animator", "controller": ctrl}


write("project.json", {
    "format": 1, "scenes": ["Play", "Controls"],
    "layers": ["Default", "UI", "Ground", "caugo", "Player", "Props"],
    "design": {"width": 1920, "height": 1080}, "pixelsPerUnit": 108,
    "physics": {"gravity": [0, -40], "fixedStep": 0.0166666667,
                "ignore": [["UI", "Ground"], ["UI", "caugo"], ["UI", "Player"], ["UI", "Props"]]}})

# Six distinguishable sprites over one texture: p0..p4 the skins, p5 the scene's own.
for i in range(6):
    write(f"sprites/p{i}.sprite.json", {"texture": "atlas", "pivot": [0.5, 0.1 * i]})
write("materials/bunny.json", {"texture": "atlas"})
write("materials/bg.json", {"texture": "halves", "repeat": True})


def clip(name, length, events):
    write(f"animations/{name}.anim.json", {"format": 1, "length": length, "loop": False, "tracks": [],
                                            "events": [{"t": length, "op": e} for e in events]})


def controller(name, default, states, params=()):
    write(f"animations/{name}.controller.json", {
        "format": 1, "parameters": list(params), "default": default,
        "states": [{"name": s, "clip": c} for s, c in states]})


clip("collect", 0.2, ["Hide"])
clip("vanish", 0.2, ["DestroyCup"])
clip("push", 0.2, ["PushComplete"])
controller("carrot", "collect", [("collect", "collect")])
controller("cup", "idle", [("idle", None), ("cupdisappear", "vanish")])
controller("spring", "idle", [("idle", None), ("Spring", "push")])
controller("hudcup", "idle", [("idle", None)] + [(f"getcup{i}", None) for i in range(1, 5)])
controller("bunny", "run", [(s, None) for s in ("run", "moveFast", "jump1", "jump2", "jump3")],
           params=("Slide", "Slide1"))

# Level data: map 0 has 3 carrots (as digits) and two check points; map 1 counts 0 carrots; map 2's count is junk.
# Only entry 0's start counts for every map, so the others name another one; check points move with the map.
entries = []
for m in range(10):
    entries.append({
        "startPointPos": [{"localPos": "-4 -0.5"}, {"realPos": "-4 -0.5" if m == 0 else "-2 -0.5"}],
        "endPointPos": [{"localPos": "60 -0.5"}],
        "checkPointLocalPos": [{"pos": "10 -0.5"}, {"pos": "20 -0.5"}],
        "checkPointReallPos": [{"pos": f"{10 + m} -0.4"}, {"pos": f"{20 + m} -0.3"}],
        "carrot": "3" if m == 0 else (0 if m == 1 else ("many" if m == 2 else 4)),
        "checkPoint": 2})
write("resources/DataMap.json", {"Esp0": entries})
# Map content: empty, since the ground is in the scene; without it a map
# cannot be played and the attempt ends at once.
for level in range(3):
    for m in range(10):
        write(f"resources/{level}{m}.object.json", {"format": 1, "objects": [{"name": f"Map{level}{m}"}]})

PROPS_Y = 30  # the props hang out of the run's way; tests put the bunny on them


def prop(name, x, tag, *components, trigger=True, layer="Props"):
    return o(name, box((1, 1), trigger=trigger), *components, position=(x, PROPS_Y), tag=tag, layer=layer)


bunny = o("Bunny",
          {"type": "RigidBody", "bodyType": "dynamic", "fixedRotation": True},
          {"type": "BoxCollider", "size": [0.7, 1.2], "offset": [0, -0.1], "friction": 1},
          animator("bunny"),
          {"type": "PlayerController", "_body": ".", "_anim": ".", "checkGroundPos": "Bunny/GroundCheck",
           "bunnyTexture": ["atlas", "halves"], "materialBunny": "bunny", "checkPointNotice": "Notice",
           "leftLeg": "Bunny/LeftLeg", "rightLeg": "Bunny/RightLeg", "leftHand": "Bunny/LeftHand",
           "rightHand": "Bunny/RightHand", "body": "Bunny/Body",
           **{f: [f"p{i}" for i in range(5)] for f in
              ("bunnyLeftLeg", "bunnyRightLeg", "bunnyBody", "bunnyLeftHand", "bunnyRightHand")}},
          position=(-4, -0.5), tag="Player", layer="Player",
          children=[o("GroundCheck", position=(0, -0.7))] +
                   [o(n, sprite()) for n in ("Body", "LeftLeg", "RightLeg", "LeftHand", "RightHand")])

hud = o("Canvas", {"type": "Canvas"}, children=[
    o("Meter", {"type": "UIImage", "fillAmount": 0, "fillHorizontal": True}),
    *[o(f"Cup{i}", {"type": "UIImage"}, animator("hudcup")) for i in range(1, 5)],
    o("FinishGame", {"type": "UIImage"}, active=False, children=[
        o("WinGame", active=False), o("LoseGame", active=False),
        o("Score"), o("Achivement"), o("TotalRespawn"), o("WinButtons"), o("LoseButtons"),
        o("GameScore", {"type": "UIText", "text": ""}), o("BestScore", {"type": "UIText", "text": ""}),
        o("LevelBtn", {"type": "UIImage"}), o("FullCup", {"type": "UIImage"}), o("NoSlam", {"type": "UIImage"}),
    ]),
])

objects = [
    o("UIManager", {"type": "UIManager"}),
    o("GameManager", {"type": "GameManager"}),
    o("Main Camera", {"type": "Camera", "halfHeight": 5},
      {"type": "Camerafollow", "target": "Bunny"}, position=(0, 0, -10), tag="MainCamera"),
    o("Background", {"type": "SpriteRenderer", "material": "bg", "size": [4, 2]},
      {"type": "ScrollBG", "speed": 1}, {"type": "ScaleBackGround"}, position=(0, 0, 50)),
    bunny,
    o("AudioManager", {"type": "AudioManager", "audioMan": "AudioManager/Music", "audioMan1": "AudioManager/Effects",
                       "audioEff": ["sfx/beep"] * 5},
      children=[o("Music", {"type": "AudioSource", "loop": True, "clip": "sfx/beep", "playOnStart": True}),
                o("Effects", {"type": "AudioSource"})]),
    hud,
    o("Notice"),
    o("Ground", box((60, 1)), position=(10, -1.73), layer="Ground"),
    o("Bridge", box((4, 0.4)), position=(-15, 4), layer="caugo"),
    o("PropsCam", {"type": "Camera", "halfHeight": 3}, position=(100, PROPS_Y, -10), active=False),
    prop("Carrot1", 100, "carrot", sprite(), animator("carrot"), {"type": "Carrot", "_anim": "Carrot1"}),
    prop("Cup1", 110, "cup", sprite(), animator("cup"), {"type": "Cup"}),
    prop("Cup2", 115, "cup", sprite(), animator("cup"), {"type": "Cup"}),
    prop("CheckPoint1", 140, "checkPoint"),
    prop("Finish", 150, "finish"),
    prop("Spring", 155, "Spring", sprite(), animator("spring"), {"type": "Spring"}),
    prop("Dead", 160, "dead", trigger=False),
    prop("SlopeDown", 165, "dongxuongbegin"),
    prop("SlopeUp", 170, "doclenbegin"),
    prop("SlopeEnd", 175, "hetdoc"),
    prop("SurfaceDown", 180, "docxuong", trigger=False),
    prop("SurfaceFlat", 185, "docngang", trigger=False),
]
write("scenes/Play.json", {"format": 1, "objects": objects})

# Hold buttons beside a plain button, for the pointer tests of the controls.
def ui_box(name, x, *comps):
    return o(name, {"type": "UIRect", "size": [200, 200]}, {"type": "UIImage"}, *comps, position=(x, -300))


write("scenes/Controls.json", {"format": 1, "objects": [
    o("Probe", {"type": "HoldProbe"}),
    o("Canvas", {"type": "Canvas"}, children=[
        ui_box("Sprint", -700, {"type": "UIHoldButton", "target": "Probe", "pressOperation": "Down",
                                "releaseOperation": "Up"}),
        ui_box("Jump", 700, {"type": "UIHoldButton", "target": "Probe", "pressOperation": "Tap"}),
        ui_box("Pause", 0, {"type": "UIButton", "target": "Probe", "operation": "Click", "hasArgument": False}),
    ]),
]})
