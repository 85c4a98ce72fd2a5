"""Small helpers shared by the scene builders: they write the engine's scene
file format ({"format": 1, "objects": [...]}) with UI rects, images, texts and
buttons. Every game component written is checked against the fields its
class reflects (its Reflect in game/): a field the class does not have stops
the build, naming the object and the field, as the scene loader would.

Builders write under assets/, or under --out DIR (the scenes.built_from_sources
check compares such a build with the committed files)."""
import glob
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FONT = "DejaVuSans-Bold"


def scene_object(name, components=(), children=(), position=None, rotation=None, scale=None, tag=None, layer=None,
                 active=True, keep=False):
    """One object in the engine's scene format, keys in the loader's order; the
    one writer of scene objects, for the scene builders and the map builder."""
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = list(position)
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale is not None:
        o["scale"] = list(scale)
    if keep:
        o["keep"] = True
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def obj(name, *components, children=None, active=True, position=None, scale=None, tag=None, layer=None,
        components_extra=None, keep=None, roomy=None):
    """roomy: the object's place in the roomy layout (phones, larger text), a
    dict of "at" (its position there), "size", "anchor", "pivot" (its rect
    there), "font" (its text's size there), "wrap" (its text breaks into lines
    there) and "show" ("roomy": only there, "default": never there)."""
    if position is not None and len(position) != 3:
        position = [position[0], position[1], 0]
    comps = [c for c in components if c]
    comps += [c for c in components_extra or [] if c]
    if roomy:
        comps.append(roomy_place(roomy, position, next((c for c in comps if c.get("type") == "UIRect"), None)))
    return scene_object(name, comps, children or (), position=position, scale=scale, tag=tag, layer=layer,
                        active=active, keep=bool(keep))


def rect(anchor=(0.5, 0.5), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "UIRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "size": list(size)}


ROOMY_KEYS = {"at", "size", "anchor", "pivot", "font", "show", "wrap"}


def roomy_place(place, position, base_rect):
    """The UIRoomy component for obj(roomy=...): the roomy rect is the default
    one with what the place changes, and its offset is taken from the default
    position, so a tween that moves the object moves it there too."""
    unknown = set(place) - ROOMY_KEYS
    if unknown:
        sys.exit(f"roomy: unknown keys {sorted(unknown)}")
    c = {"type": "UIRoomy"}
    if any(k in place for k in ("size", "anchor", "pivot")):
        if not base_rect:
            sys.exit("roomy: a rect change needs the object's UIRect")
        anchor = place.get("anchor")
        c.update({"rect": True,
                  "anchorMin": list(anchor if anchor else base_rect["anchorMin"]),
                  "anchorMax": list(anchor if anchor else base_rect["anchorMax"]),
                  "pivot": list(place.get("pivot", base_rect["pivot"])),
                  "size": list(place.get("size", base_rect["size"]))})
    if "at" in place:
        px, py = (position or [0, 0, 0])[:2]
        c["shift"] = [place["at"][0] - px, place["at"][1] - py]
    if "font" in place:
        c["fontSize"] = place["font"]
    if place.get("wrap"):
        c["wrap"] = True
    if "show" in place:
        if place["show"] not in ("roomy", "default"):
            sys.exit(f"roomy: show is \"roomy\" or \"default\", not {place['show']!r}")
        c["show"] = place["show"]
    return c


def bleed():
    """A rect over the canvas's whole screen, under notches too (dimming behind panels)."""
    return {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "size": [0, 0],
            "bleed": True}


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


def assets_dir():
    """assets/, or the directory after --out on the command line."""
    args = sys.argv[1:]
    if "--out" in args:
        i = args.index("--out")
        if i + 1 >= len(args):
            sys.exit("--out needs a directory")
        return args[i + 1]
    return os.path.join(ROOT, "assets")


def _reflect_body(src, cls):
    """The text of cls::Reflect's body, braces matched; None when it has none."""
    m = re.search(r"void\s+" + cls + r"::Reflect\([^)]*\)\s*\{", src)
    if not m:
        return None
    depth, i = 1, m.end()
    while i < len(src) and depth:
        depth += {"{": 1, "}": -1}.get(src[i], 0)
        i += 1
    return src[m.end():i - 1]


def _registered():
    """Game class name -> the field names (own and static) it reflects."""
    out = {}
    for path in glob.glob(os.path.join(ROOT, "game", "**", "*.cpp"), recursive=True):
        with open(path, encoding="utf-8") as f:
            src = f.read()
        for cls in re.findall(r"PLAT_REGISTER\((\w+)\)", src):
            body = _reflect_body(src, cls) or ""
            out.setdefault(cls, set()).update(re.findall(r"\.(?:Field|Static)\(\s*\"([^\"]+)\"", body))
    return out


REGISTERED = _registered()
# Keys every component may carry; the loader reads them itself.
COMMON_KEYS = {"type", "enabled"}


def unreflected(objects, prefix=""):
    """'Object/Path: Class.field' for each game component field its class does not reflect."""
    problems = []
    for o in objects:
        path = prefix + o.get("name", "?")
        for c in o.get("components", []):
            fields = REGISTERED.get(c.get("type"))
            if fields is None:
                continue  # an engine component
            problems += [f"{path}: {c['type']}.{k}" for k in c if k not in COMMON_KEYS and k not in fields]
        problems += unreflected(o.get("children", []), path + "/")
    return problems


def write_scene(path, objects):
    problems = unreflected(objects)
    if problems:
        sys.exit(f"{os.path.basename(path)}: fields the class does not reflect:\n  " + "\n  ".join(problems))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"format": 1, "objects": objects}, f, indent=1)
        f.write("\n")
