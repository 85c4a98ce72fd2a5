"""Small helpers shared by the scene builders: they write the engine's scene
file format ({"format": 1, "objects": [...]}) with UI rects, images, texts and
buttons."""
import json

FONT = "DejaVuSans-Bold"


def obj(name, *components, children=None, active=True, position=None, scale=None, tag=None, layer=None,
        components_extra=None, keep=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = list(position) if len(position) == 3 else [position[0], position[1], 0]
    if scale is not None:
        o["scale"] = list(scale)
    if keep:
        o["keep"] = True
    comps = [c for c in components if c]
    comps += [c for c in components_extra or [] if c]
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def rect(anchor=(0.5, 0.5), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "UIRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "size": list(size)}


def image(sprite, raycast=True, color=None):
    c = {"type": "UIImage", "sprite": sprite}
    if not raycast:
        c["raycastTarget"] = False
    if color:
        c["color"] = color
    return c


def text(value, size, color="#ffffffff", align="center", valign="middle", outline=None):
    c = {"type": "UIText", "text": value, "font": FONT, "fontSize": size, "color": color, "align": align,
         "valign": valign}
    if outline:
        c["outline"] = outline
    return c


def button(target, operation, argument=None):
    c = {"type": "UIButton", "target": target, "operation": operation}
    if argument is None:
        c["hasArgument"] = False
    else:
        c["argument"] = argument
    return c


def canvas(sort=0):
    return {"type": "Canvas", "sortOrder": sort}


def panel_header(title):
    return obj("Header", rect(anchor=(0.5, 1), size=(1000, 100)),
               text(title, 56, color="#fff8e6ff", outline="#6b3d16ff"), position=(0, -56))


def camera(background="#9fd8f5ff"):
    return obj("Main Camera", tag="MainCamera", position=(0, 0, -10),
               components_extra=[{"type": "Camera", "halfHeight": 5, "background": background}])


def audio_manager():
    return obj("AudioManager", components_extra=[{
        "type": "AudioManager",
        "audioMan": "AudioManager/Music",
        "audioMan1": "AudioManager/Effects",
        "menuBg": "music/menu",
        "gameBg": ["music/level0", "music/level1", "music/level2"],
        "audioEff": ["sfx/carrot", "sfx/cup", "sfx/checkpoint", "sfx/death", "sfx/gameover_finish"],
    }], children=[
        obj("Music", components_extra=[{"type": "AudioSource", "loop": True}]),
        obj("Effects", components_extra=[{"type": "AudioSource"}]),
    ])


def ads_handler(amazon=False):
    """The advertising service; every scene whose objects request ads carries one."""
    return obj("AdsHandler", components_extra=[{"type": "AdsHandler", "isForAmazon": amazon}])


def write_scene(path, objects):
    with open(path, "w") as f:
        json.dump({"format": 1, "objects": objects}, f, indent=1)
        f.write("\n")
