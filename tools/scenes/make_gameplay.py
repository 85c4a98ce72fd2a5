#!/usr/bin/env python3
"""Writes assets/scenes/Gameplay.json, the gameplay scene, with the animations
and the background material it uses (assets/animations/, assets/materials/).

Root objects, in creation order: UIManager (the HUD controller registers and
parses the level data before anything reads it), GameManager (the manager,
its Animator and StartGameAnim, and the start captions, the pause panel and
the help panel as children, because the manager's animations reach them),
Main Camera (with the scrolling background as a child, so it stays in view),
Bunny, CameraRig (what the camera follows), Ghost (the run clock and the
ghost of the best finish), AudioManager, Canvas (the HUD and the end-of-map
panel), CheckPointFlags.

The character and the run buttons come from bunny_kit.bunny() and
controls_kit.controls() when those modules exist; otherwise a plain
placeholder bunny stands in and there are no run buttons.

A field a game class does not reflect (its Reflect in game/) stops the
build, naming the object and the field.

Coordinates: UI is in reference pixels of the 1920x1080 canvas, y up,
relative to the anchor; the world is in units of 108 px.
"""
import glob
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from scene_kit import (REGISTERED, ads_handler, assets_dir, audio_manager, bleed, button, canvas, image, obj, rect,  # noqa: E402
                       text, write_scene)
import settings_kit  # noqa: E402
import shop_kit  # noqa: E402

G = "gameplay/"
GM = "GameManager"
C = "Canvas"
LEVELS = 3
PPU = 108.0
# The camera frames the bunny's start (-4, -0.5) a fifth of the way in from
# the left (14 units of the way ahead in view: more than a second at sprint
# speed), with the ground (y -1.23) 27% of the way up, above the run buttons,
# so a hop's ears stay under the HUD's top row.
# CameraRig moves it from there; the bunny's standing height is its line.
STANDING = (-4.0, -0.63, 0.0)
CAMERA = (1.0, -1.23 + 2.3, -10.0)
HALF_HEIGHT = 5
BG_SIZE = 1.5  # the background quad's side at scale 1, in world units
# Text colours of the HUD, from the menu's palette.
BROWN = "#4a2a10ff"
FADED = "#c9a57aff"
CREAM = "#fff8e6ff"
WOOD = "#6b3d16ff"

# ---------------------------------------------------------------- bindings


def game(cls, **fields):
    """A game component; write_scene refuses a field the class does not reflect."""
    if cls not in REGISTERED:
        sys.exit(f"make_gameplay: {cls} is not a registered game class")
    return {"type": cls, **fields}


def animator(controller, unscaled=False):
    c = {"type": "Animator", "controller": controller}
    if unscaled:
        c["unscaledTime"] = True
    return c


# ---------------------------------------------------------------- animations

ANIMS = {}
CONTROLLERS = {}


def key(t, v):
    return {"t": t, "v": v}


def track(path, prop, *keys):
    return {"path": path, "property": prop, "keys": list(keys)}


def clip(name, length, tracks, events=(), flourish=False):
    ANIMS[name] = {"format": 1, "length": length, "loop": False, "tracks": tracks,
                   "events": [{"t": t, "op": op} for t, op in events]}
    if flourish:  # decoration: cuts and fades under reduced motion
        ANIMS[name]["flourish"] = True


def controller(name, states, default="idle"):
    CONTROLLERS[name] = {"format": 1, "default": default,
                         "states": [{"name": "idle", "clip": None}] +
                                   [{"name": s, "clip": c} for s, c in states]}


def pop_keys(t0, peak=1.2, length=0.35):
    """Scale keys of a pop: from nothing past full size and back."""
    return [key(t0, [0, 0, 1]), key(t0 + length * 0.7, [peak, peak, 1]), key(t0 + length, [1, 1, 1])]


HELP_OFF = -1200  # below the screen


def build_animations():
    # Start: "Ready?" pops and waits, shrinks away; "Go!" pops; Ready at 2 s.
    clip("gameplay_startgame", 2.0, [
        track("Ready", "active", {"t": 0, "v": True}, {"t": 1.25, "v": False}),
        track("Ready", "scale", *pop_keys(0.0, 1.15, 0.4), key(1.05, [1, 1, 1]), key(1.25, [0, 0, 1])),
        track("Go", "active", {"t": 0, "v": False}, {"t": 1.25, "v": True}),
        track("Go", "scale", key(0, [0, 0, 1]), *pop_keys(1.25, 1.3, 0.35)),
        # No pausing during the countdown: the manager's animations run on
        # unscaled time (so help works while paused), and Ready would restart
        # game time behind a pause panel opened now.
        track("PausePanel", "active", {"t": 0, "v": False}),
    ], [(2.0, "Ready")], flourish=True)
    # Help slides up from below over a darkening screen; the exit slides it
    # back down and hides it. Both also take the start captions away, in case
    # help was opened while they were still up.
    captions_off = [track("Ready", "active", {"t": 0, "v": False}), track("Go", "active", {"t": 0, "v": False})]
    # One easing slide, no overshoot to come back from: the panel stands
    # still, taking presses, 0.3 s after the one that opened it.
    clip("gameplay_helpenter", 0.3, captions_off + [
        track("Help", "active", {"t": 0, "v": True}),
        track("Help/Dim", "color", key(0, [0, 0, 0, 0]), key(0.25, [0, 0, 0, 0.6])),
        track("Help/Panel", "position", key(0, [0, HELP_OFF, 0]), key(0.1, [0, HELP_OFF * 0.4, 0]),
              key(0.2, [0, HELP_OFF * 0.1, 0]), key(0.3, [0, 0, 0])),
    ])
    clip("gameplay_helpexit", 0.4, captions_off + [
        track("Help/Dim", "color", key(0, [0, 0, 0, 0.6]), key(0.35, [0, 0, 0, 0])),
        track("Help/Panel", "position", key(0, [0, 0, 0]), key(0.08, [0, 30, 0]), key(0.35, [0, HELP_OFF, 0])),
        track("Help", "active", {"t": 0, "v": True}, {"t": 0.4, "v": False}),
    ])
    controller("gameplay_manager", [("startgame", "gameplay_startgame"), ("helpenter", "gameplay_helpenter"),
                                    ("helpexit", "gameplay_helpexit")])
    # A HUD cup lights up and pops; every position has its own state name.
    clip("hud_getcup", 0.45, [
        track("", "sprite", {"t": 0, "v": G + "cup_on"}),
        track("", "scale", key(0, [1, 1, 1]), key(0.15, [1.6, 1.6, 1]), key(0.3, [0.9, 0.9, 1]), key(0.45, [1, 1, 1])),
    ], flourish=True)
    controller("hud_cup", [(f"getcup{n}", "hud_getcup") for n in range(1, 5)])
    # Settings: the button squeezes, the drop-down unfolds; closing folds it
    # and hides it at the end. ShowSettingOption follows the open flag.
    clip("hud_setting_open", 0.3, [
        track("", "scale", key(0, [1, 1, 1]), key(0.1, [0.85, 0.85, 1]), key(0.3, [1, 1, 1])),
        track("Options", "scale", key(0, [1, 0, 1]), key(0.1, [1, 0.7, 1]), key(0.2, [1, 1, 1])),
    ], [(0.0, "ShowSettingOption")])
    clip("hud_setting_close", 0.3, [
        track("", "scale", key(0, [1, 1, 1]), key(0.1, [0.85, 0.85, 1]), key(0.3, [1, 1, 1])),
        track("Options", "scale", key(0, [1, 1, 1]), key(0.25, [1, 0, 1])),
    ], [(0.3, "ShowSettingOption")])
    controller("hud_setting", [("SettingBtn", "hud_setting_open"), ("Setting1Btn", "hud_setting_close")])


# ---------------------------------------------------------------- world


def camera():
    return obj("Main Camera", tag="MainCamera", position=CAMERA, components_extra=[
        {"type": "Camera", "halfHeight": HALF_HEIGHT, "background": "#9fd8f5ff"},
        # The rig does the easing; the camera keeps to it at any frame rate.
        game("Camerafollow", target="CameraRig", smoothing=1000),
    ], children=[background()])


def camera_rig():
    # After the bunny, so it sees the bunny where this frame's run put it.
    # The widest view is twice the scene's: the backdrop keeps its size on
    # screen, so a wider one shrinks the world under it, and at twice the
    # 2.36-unit bunny is still 85 px tall at 720p.
    return obj("CameraRig", position=STANDING, components_extra=[
        game("CameraRig", player="Bunny", view="Main Camera", band=0.7, ceiling=0.67, headroom=0.45, margin=0.25,
             settle=4, maxZoom=2),
    ])


def background():
    # One texture across the view, behind the map content (placed at z 100).
    # ScaleBackGround scales it by (3h, 3h * H / W) for a half-height h: the
    # taller the screen's shape, the wider the quad, but the shorter too, so
    # the quad's own size decides the widest screen it still covers: 1.5 units
    # covers every screen up to 2.25:1 (phones held sideways reach about 2.2).
    # The scene's scale is the one it computes for 1920x1080, so the first
    # frame already fits.
    return obj("Background", position=(0, 0, 130), scale=(3 * HALF_HEIGHT, 3 * HALF_HEIGHT * 1080 / 1920, 1),
               components_extra=[
                   {"type": "SpriteRenderer", "material": "gameplay_background", "size": [BG_SIZE, BG_SIZE],
                    "sortingOrder": -100},
                   game("ScrollBG", speed=0.05),
                   game("ScaleBackGround"),
               ])


def placeholder_bunny():
    return obj("Bunny", tag="Player", layer="Player", position=(-4, -0.5, 0), components_extra=[
        {"type": "SpriteRenderer", "sprite": G + "bunny_marker"},
    ], children=[
        obj("GroundCheck", position=(0, -0.6, 0)),
        obj("Flash", active=False),
    ])


def bunny():
    try:
        import bunny_kit
    except ImportError:
        return placeholder_bunny()
    return bunny_kit.bunny()


def ghost():
    try:
        import bunny_kit
    except ImportError:
        return None
    g = "Ghost/Skin/"
    return bunny_kit.ghost(game("GhostRun", player="Bunny", playerAnim="Bunny", ghostAnim=".",
                                leftLeg=g + "LeftLeg", rightLeg=g + "RightLeg", leftHand=g + "LeftHand",
                                rightHand=g + "RightHand", body=g + "Body", alpha=0.45,
                                hudClock=f"{C}/RunClock", resultTime=f"{C}/FinishGame/Score/Time",
                                newBestTime=f"{C}/FinishGame/Score/NewBest",
                                boardText=f"{C}/FinishGame/Score/Board",
                                recordGhost="RecordGhost", recordAnim="RecordGhost",
                                recordParts=[f"RecordGhost/Skin/{p}" for p in
                                             ("LeftLeg", "RightLeg", "LeftHand", "RightHand", "Body")],
                                recordLabel="RecordName", recordName="RecordName/Text"))


# The record holder's ghost from the online boards: the own ghost's look in
# gold, posed by GhostRun, with its holder's name over it.
RECORD_TINT = "#ffc83c9e"


def record_ghost():
    try:
        import bunny_kit
    except ImportError:
        return None
    g = bunny_kit.ghost(None)
    g["name"] = "RecordGhost"
    for part in g["children"][0]["children"]:
        part["components"][0]["color"] = RECORD_TINT
        part["components"][0]["enabled"] = False
    return g


def record_name():
    return obj("RecordName", {"type": "Canvas", "sortOrder": 0, "worldSpace": True}, active=False, children=[
        obj("Text", rect(size=(420, 60)), text("", 34, color="#fff8e6ff", outline="#6b3d16ff")),
    ])


def run_controls():
    try:
        import controls_kit
    except ImportError:
        return []
    c = controls_kit.controls()
    return c if isinstance(c, list) else [c]


# ---------------------------------------------------------------- HUD


def ui(name, anchor, size, position=(0, 0), pivot=(0.5, 0.5), *components, **kw):
    return obj(name, rect(anchor=anchor, size=size, pivot=pivot), *components, position=position, **kw)


def label(name, value, size, anchor=(0.5, 0.5), box=(400, 70), position=(0, 0), color=BROWN, align="center",
          pivot=(0.5, 0.5), roomy=None):
    return obj(name, rect(anchor=anchor, size=box, pivot=pivot), text(value, size, color=color, align=align),
               position=position, roomy=roomy)


# The roomy layout (phones, larger text; plat::Roomy): buttons 132 px or more
# both ways and 26 apart (44 and 8 CSS px on a phone held sideways).
R_BTN = settings_kit.R_BTN
R_GAP = settings_kit.R_GAP


def power_button(name, sprite, operation, x, roomy_x):
    # The count sits in a small cream badge on the button's lower right.
    badge = ui("Badge", (1, 0), (70, 70), (-14, 16), (0.5, 0.5), image(G + "count_badge", raycast=False), children=[
        label("Count", "0", 36, box=(70, 66), position=(0, 3)),
    ])
    return ui(name, (0, 1), (140, 140), (x, -136), (0, 1), image(G + sprite), button(GM, operation),
              children=[badge], roomy={"at": (roomy_x, -136)})


def status_group():
    # Top-left: carrot plate (badge, meter, "007") over lives and power-ups.
    # UIManager moves the group's pivot (its top-left corner) to the anchor.
    x0 = 426  # where the leading zeros end and the count begins
    return ui("Status", (0.5, 0.5), (760, 280), (64 - 960, 1026 - 540), (0, 1), children=[
        ui("CarrotPlate", (0, 1), (560, 130), (0, 0), (0, 1), image(G + "hud_status", raycast=False), children=[
            ui("Meter", (0, 0.5), (230, 44), (112, 0), (0, 0.5), image(G + "meter_track", raycast=False), children=[
                obj("Fill", {**image(G + "meter_fill", raycast=False), "fillHorizontal": True, "fillAmount": 0}),
            ]),
            label("Zero", "00", 52, anchor=(0, 0.5), box=(120, 80), position=(x0, 2), pivot=(1, 0.5), color=FADED,
                  align="right"),
            label("Count", "0", 52, anchor=(0, 0.5), box=(120, 80), position=(x0, 2), pivot=(0, 0.5), align="left"),
        ]),
        ui("Lives", (0, 1), (210, 110), (0, -151), (0, 1), image(G + "hud_lives", raycast=False), children=[
            label("Count", "3", 60, anchor=(0, 0.5), box=(100, 90), position=(150, 2)),
        ]),
        power_button("Flash", "btn_flash", "FlashItem", 226, 226),
        power_button("Magnet", "btn_magnet", "MagnetItem", 382, 226 + 140 + R_GAP),
        power_button("CheckPoint", "btn_skip", "CheckPointItem", 538, 226 + 2 * (140 + R_GAP)),
    ])


CUP_X = [72, 180, 290, 398]


def settings_button():
    quick = [("Help", "btn_help", "HelpGame"), ("Retry", "btn_retry", "Retry"), ("Menu", "btn_menu", "BackToMenu")]
    # In the roomy layout the entries stand two by two, R_BTN each, R_GAP apart.
    step = R_BTN + R_GAP
    roomy_at = [((i % 2 - 0.5) * step, -R_GAP - step * (i // 2)) for i in range(len(quick) + 1)]
    return ui("Settings", (1, 1), (150, 150), (-170, 10), (1, 0), image(G + "btn_settings"),
              button(f"{C}/Cups/Settings", "ShowSetting"), roomy={"at": (-150 - 2 * R_GAP, 10)},
              components_extra=[animator("hud_setting", unscaled=True),
                                game("GameSetting", showSetiing=False, setiingOption=f"{C}/Cups/Settings/Options")],
              children=[
                  # The drop-down hangs below the button, over the cups, while open.
                  # Four entries end above the jump button's touch area.
                  ui("Options", (0.5, 0), (170, 550), (0, -14), (0.5, 1), image(G + "options_plate"), active=False,
                     roomy={"size": (2 * step + R_GAP, 2 * step + R_GAP)},
                     children=[ui(n, (0.5, 1), (116, 116), (0, -26 - 128 * i), (0.5, 1), image(G + s), button(GM, op),
                                  roomy={"at": roomy_at[i], "size": (R_BTN, R_BTN)})
                               for i, (n, s, op) in enumerate(quick)] + [settings_entry(len(quick), roomy_at[-1])]),
              ])


def settings_entry(i, roomy_at):
    # The drop-down's last entry opens the settings panel.
    return settings_kit.open_button("Settings", G + "btn_settings", (0, -26 - 128 * i), (116, 116),
                                    anchor=(0.5, 1), pivot=(0.5, 1), roomy={"at": roomy_at, "size": (R_BTN, R_BTN)})


def settings_panel():
    controls = [f"{C}/{c['name']}" for c in run_controls()]
    sprint = [c for c in controls if c.endswith("/SprintButton")]
    return settings_kit.settings_panel(controls, sprint[0] if sprint else None)


def cups_group():
    # Top-right: the pause and settings buttons above the four HUD cups. The
    # group's pivot is the cups plate's top-right corner.
    cups = [ui(f"Cup{i}", (0, 0.5), (96, 96), (CUP_X[i], 4), (0.5, 0.5), image(G + "cup_off", raycast=False),
               components_extra=[animator("hud_cup")]) for i in range(4)]
    return ui("Cups", (0.5, 0.5), (470, 130), (1872 - 960, 900 - 540), (1, 1), children=[
        obj("Plate", image(G + "hud_cups", raycast=False)),
        *cups,
        ui("Pause", (1, 1), (150, 150), (0, 10), (1, 0), image(G + "btn_pause"), button(GM, "PauseGame")),
        settings_button(),
    ])


ROAD = 600  # the bar's length; its local x 0 is the left end, where the map starts
# Centred in the gap between the status plate (to x 624) and the settings
# button (from x 1552) of a 1920-wide screen.
ROAD_X = 128


def road():
    return ui("Road", (0.5, 1), (ROAD, 48), (ROAD_X, -74), (0.5, 0.5), image(G + "road_bar", raycast=False), children=[
        ui("StartPoint", (0, 0.5), (80, 80), (-34, 0), (0.5, 0.5), image(G + "road_start", raycast=False)),
        ui("EndPoint", (0, 0.5), (80, 80), (ROAD + 34, 0), (0.5, 0.5), image(G + "road_end", raycast=False)),
        ui("VirtualStart", (0, 0.5), (0, 0), (0, 0)),
        ui("VirtualEnd", (0, 0.5), (0, 0), (ROAD, 0)),
        ui("Marker", (0, 0.5), (80, 80), (0, 2), (0.5, 0.5), image(G + "bunny_marker", raycast=False)),
        # Copied once per check point and squashed to (0.5, 0.3): drawn 40x60
        # standing on the bar's middle line. A copy keeps the original's
        # active flag, so the template stays active and is hidden by its
        # scale of 0 instead; the copies get their own scale.
        ui("CheckPoint", (0, 0.5), (80, 200), (0, 0), (0.5, 0), image(G + "flag_marker", raycast=False),
           scale=(0, 0, 0)),
    ])


def dim(name="Dim"):
    return obj(name, bleed(), {"type": "UIImage", "color": "#00000099"})


def round_button(name, sprite, operation, x, y, size=170, caption=None, roomy=None):
    children = [label("Label", caption, 32, anchor=(0.5, 0), box=(240, 50), position=(0, -34))] if caption else []
    sprite = sprite if "/" in sprite else G + sprite
    return ui(name, (0.5, 0.5), (size, size), (x, y), (0.5, 0.5), image(sprite), button(GM, operation),
              children=children, roomy=roomy)


def panel_title(title):
    # Centred on the wooden header band (the top 110 px of the panel art).
    return obj("Title", rect(anchor=(0.5, 1), size=(800, 100)), text(title, 60, color=CREAM, outline=WOOD),
               position=(0, -58))


def pause_panel():
    row = [("Retry", "btn_retry", "Retry", "Retry"), ("Help", "btn_help", "HelpGame", "Help"),
           ("Shop", "menu/btn_shop", "Shop", "Shop"), ("Menu", "btn_menu", "BackToMenu", "Menu")]
    buttons = [round_button(n, s, op, -285 + 190 * i, -150, 150, cap) for i, (n, s, op, cap) in enumerate(row)]
    return obj("PausePanel", active=False, children=[
        dim(),
        ui("Panel", (0.5, 0.5), (900, 760), (0, -10), (0.5, 0.5), image(G + "panel_pause"), children=[
            panel_title("Paused"),
            round_button("Resume", "btn_resume", "ResumeGame", 0, 90, 200, "Resume"),
            *buttons,
        ]),
    ])


def counting(o):
    """The result panel counts this number (or time) up from zero."""
    o["components"].append(game("CountUp", label=".", seconds=0.8))
    return o


def flourish(o):
    """Pops each time it is shown."""
    o["components"].append(game("Pop", peak=1.5, seconds=0.45, onShow=True))
    return o


def record(name, sprite, caption, x):
    # Roomy: smaller icons further apart, the caption in two lines if it must,
    # between the time above and the buttons below.
    return ui(name, (0.5, 0.5), (120, 120), (x, -75), (0.5, 0.5), image(G + sprite, raycast=False),
              roomy={"at": (x * 1.3, -70), "size": (90, 90)}, children=[
        obj("Label", rect(anchor=(0.5, 0), size=(260, 44)), text(caption, 28, color=BROWN), position=(0, -26),
            roomy={"at": (0, -40), "size": (284, 80), "wrap": True}),
    ])


def respawn_button(x, y):
    # The owned count on a badge; with none the button greys and the panel's
    # line says where to get one, in place of its usual line (RespawnButton).
    b = round_button("Respawn", "btn_respawn", "Next", x, y, roomy={"at": (x, FINISH_ROOMY_Y)})
    path = f"{C}/FinishGame/LoseButtons/Respawn"
    b["children"] = [
        ui("Badge", (1, 0), (70, 70), (-14, 16), (0.5, 0.5), image(G + "count_badge", raycast=False), children=[
            label("Count", "0", 36, box=(70, 66), position=(0, 3)),
        ]),
    ]
    extra = game("RespawnButton", art=path, count=f"{path}/Badge/Count", shopHint=f"{C}/FinishGame/LoseButtons/ShopHint",
                 plainHint=f"{C}/FinishGame/LoseGame/Hint")
    b["components"].append(extra) if extra else None
    return b


def shop_hint():
    # Where the lose banner's own line stands (its y -150 on the panel).
    o = label("ShopHint", "No respawns left: get some in the shop,\nor try the map again.", 38, box=(900, 110),
              position=(0, -110), roomy={"size": (1000, 130)})
    o["active"] = False
    return o


def inactive(o):
    o["active"] = False
    return o


# The result panel's buttons in the roomy layout: lower, so the records' captions
# (larger, in two lines where they must) keep clear of them.
FINISH_ROOMY_Y = -280


def finish_panel():
    win_buttons = [
        round_button("Retry", "btn_retry", "Retry", -230, -272, roomy={"at": (-230, FINISH_ROOMY_Y)}),
        round_button("Menu", "btn_menu", "BackToMenu", 0, -272, roomy={"at": (0, FINISH_ROOMY_Y)}),
        round_button("Next", "btn_next", "Next", 230, -272, roomy={"at": (230, FINISH_ROOMY_Y)}),
    ]
    lose_buttons = [
        # The respawn's count badge stays inside the frame.
        round_button("Retry", "btn_retry", "Retry", -300, -272, roomy={"at": (-300, FINISH_ROOMY_Y)}),
        round_button("Menu", "btn_menu", "BackToMenu", -100, -272, roomy={"at": (-100, FINISH_ROOMY_Y)}),
        round_button("Shop", "menu/btn_shop", "Shop", 100, -272, roomy={"at": (100, FINISH_ROOMY_Y)}),
        respawn_button(300, -272),
        shop_hint(),
    ]
    fp = f"{C}/FinishGame"
    lose = ui("LoseGame", (0.5, 0.5), (1100, 300), (0, 330), (0.5, 0.5), image(G + "banner_lose", raycast=False),
              scale=(0, 0, 0), active=False,
              components_extra=[game("YouWinImage", buttonsToEnable=f"{fp}/LoseButtons")], children=[
                  ui("Bunny", (0.5, 0.5), (240, 240), (0, -300), (0.5, 0.5), image(G + "bunny_sad", raycast=False)),
                  label("Hint", "Try the map again, or respawn\nat your last check point.", 38, box=(900, 110),
                        position=(0, -480)),
              ])
    win = ui("WinGame", (0.5, 0.5), (1100, 300), (0, 330), (0.5, 0.5), image(G + "banner_win", raycast=False),
             scale=(0, 0, 0), active=False, components_extra=[game("YouWinImage", buttonsToEnable=f"{fp}/WinButtons")],
             children=[ui("Backing", (0.5, 0.5), (1010, 390), (0, -350), (0.5, 0.5),
                          {"type": "UIImage", "color": "#fff4dbff", "raycastTarget": False})])
    # A finish after a respawn finds the lose banner still switched on, so both
    # banners (and both button groups) come up. Everything of the win panel is
    # drawn after its lose counterpart and covers it: the banners and buttons
    # share their places, and the win banner carries a cream backing over the
    # sad bunny and its hint.
    return obj("FinishGame", active=False, children=[
        dim(),
        ui("Panel", (0.5, 0.5), (1100, 820), (0, -40), (0.5, 0.5), image(G + "panel_finish")),
        lose,
        win,
        obj("Score", rect(size=(1100, 820)), position=(0, -40), children=[
            # The online boards' word on the run (GhostRun.boardText): shown while they say something.
            inactive(label("Board", "", 30, box=(960, 44), position=(0, 228), color="#2f6b1fff",
                           roomy={"at": (0, 226), "size": (1000, 80), "wrap": True})),
            # Roomy: the figures a little lower, under the board's line in two lines.
            label("Label", "Score", 40, box=(360, 60), position=(-230, 170), roomy={"at": (-230, 160), "size": (360, 52)}),
            counting(label("Value", "0", 96, box=(360, 120), position=(-230, 80),
                           roomy={"at": (-230, 76), "size": (360, 120)})),
            # The run's time, with a note when it is the map's fastest finish.
            label("TimeLabel", "Time", 36, box=(200, 50), position=(-370, 0), align="right",
                  roomy={"at": (-416, 0), "size": (220, 56)}),
            counting(label("Time", "00:00.00", 40, box=(220, 56), position=(-150, 0),
                           roomy={"at": (-175, 0), "size": (240, 60)})),
            flourish(label("NewBest", "New best time!", 34, box=(300, 50), position=(170, 0), color="#d2531dff",
                           roomy={"at": (200, 0), "size": (390, 56)})),
            # In NewBest's place: an assisted run sets no best time.
            obj("AssistBadge", rect(size=(200, 50)), {"type": "UIImage", "color": "#4a2a10b0", "raycastTarget": False},
                position=(170, 0), active=False, roomy={"at": (200, 0), "size": (240, 56)}, children=[
                    obj("Label", rect(size=(200, 50)), text("Assist", 32, color=CREAM), roomy={"size": (230, 56)}),
                ]),
        ]),
        obj("Achivement", rect(size=(1100, 820)), position=(0, -40), children=[
            label("Label", "Best", 40, box=(360, 60), position=(230, 170), roomy={"at": (230, 160), "size": (360, 52)}),
            label("Value", "0", 96, box=(360, 120), position=(230, 80), roomy={"at": (230, 76), "size": (360, 120)}),
            record("FullCup", "rec_cup_off", "All 4 cups", -230),
            record("NoSlam", "rec_life_off", "No life lost", 0),
            record("HightScore", "rec_best_on", "High score", 230),
        ]),
        obj("TotalRespawn", rect(size=(1100, 820)), position=(0, -40), active=False, children=[
            label("Label", "Respawns left", 36, box=(360, 56), position=(230, -110)),
            label("Count", "", 56, box=(200, 70), position=(230, -160)),
        ]),
        obj("LoseButtons", rect(size=(1100, 820)), position=(0, -40), active=False, children=lose_buttons),
        obj("WinButtons", rect(size=(1100, 820)), position=(0, -40), active=False, children=win_buttons),
    ])


def hud_canvas():
    # Screen space. The canvas object sits where the camera looks, one unit
    # per 108 reference pixels, so the world points UIManager computes for the
    # screen corners turn into the right pixel offsets of its two groups.
    return obj(C, canvas(0), position=(CAMERA[0], CAMERA[1], 0), scale=(1 / PPU, 1 / PPU, 1), children=[
        road(),
        # The run clock, under the bar's middle.
        # Outlined: it sits over the sky and its white clouds.
        obj("RunClock", rect(anchor=(0.5, 1), size=(300, 60)), text("00:00.00", 44, color=CREAM, outline=WOOD),
            position=(ROAD_X, -136)),
        # Under the clock while the attempt is an assisted one (GameManager).
        obj("AssistBadge", rect(anchor=(0.5, 1), size=(170, 48)),
            {"type": "UIImage", "color": "#4a2a10b0", "raycastTarget": False}, position=(ROAD_X, -196),
            active=False, children=[
                obj("Label", rect(size=(170, 48)), text("Assist", 30, color=CREAM)),
            ]),
        status_group(),
        cups_group(),
        *run_controls(),
        finish_panel(),
    ])


# ---------------------------------------------------------------- controllers


def help_panel():
    col = [-470, 0, 470]
    # The roomy layout (phones, larger text) takes a bigger panel: wider
    # columns and room under the pictures for the larger lines.
    R_PANEL = (1840, 1000)
    R_COL_X = 600

    def column(x, title, pics, lines, touch_lines, text_size=30):
        return obj(f"Col{col.index(x)}", rect(size=(440, 600)), position=(x, -40),
                   roomy={"at": (x / 470 * R_COL_X, -40), "size": (560, 760)}, children=[
            label("Title", title, 48, box=(420, 70), position=(0, 220), roomy={"at": (0, 300), "size": (540, 80)}),
            *pics,
            hint("Text", lines, text_size, (420, 200), (0, -150), touch_lines=touch_lines,
                 roomy={"at": (0, -130), "size": (560, 300)}),
        ])

    def pic(name, sprite, x, y, size):
        return ui(name, (0.5, 0.5), (size, size), (x, y), (0.5, 0.5), image(G + sprite, raycast=False),
                  roomy={"at": (x * 1.2, y + 70)})

    def key_cap(col_index, name, action, x, y, size):
        # A blank cap with the bound key's name on it.
        return ui(name, (0.5, 0.5), (size, size), (x, y), (0.5, 0.5), image(G + "key_cap", raycast=False),
                  roomy={"at": (x * 1.2, y + 70)},
                  children=[key_legend(action, size, f"{GM}/Help/Panel/Col{col_index}/{name}")])

    def hint(name, lines, size, box, position, color=BROWN, touch_lines=None, roomy=None):
        o = label(name, "", size, box=box, position=position, color=color, roomy=roomy)
        o["components"].append(game("KeyHint", label=".", text=lines, **({"touchText": touch_lines} if touch_lines else {})))
        return o

    return obj("Help", active=False, children=[
        dim(),
        # Waits below the screen; "helpenter" brings it up.
        ui("Panel", (0.5, 0.5), (1500, 880), (0, HELP_OFF), (0.5, 0.5), image(G + "panel_help"),
           roomy={"size": R_PANEL}, children=[
            panel_title("How to play"),
            ui("Close", (1, 1), (120, 120), (-30, -30), (0.5, 0.5), image(G + "btn_close"), button(GM, "CloseHelp"),
               roomy={"size": (R_BTN, R_BTN)}),
            column(col[0], "Run", [key_cap(0, "KeyD", "Sprint", -100, 60, 130), pic("Button", "btn_sprint", 100, 60, 180)],
                   "Press {Sprint} or hold the\ngreen button to start\nand to run faster.",
                   "Hold the green button\nto start and to run\nfaster."),
            column(col[1], "Jump", [key_cap(1, "KeyA", "Jump", -100, 60, 130), pic("Button", "btn_jump", 100, 60, 180)],
                   "Press {Jump} or tap the\nblue button to jump\nover thorns and gaps.",
                   "Tap the blue button\nto jump over thorns\nand gaps."),
            column(col[2], "Power-ups", [pic("Flash", "btn_flash", -140, 60, 120), pic("Magnet", "btn_magnet", 0, 60, 120),
                                         pic("Skip", "btn_skip", 140, 60, 120)],
                   "Flash ({Flash}): for 10 s, break\nthe hazards you touch\nMagnet ({Magnet}): for 10 s,\n"
                   "carrots fly to you\nFlag ({CheckPoint}): skip to the\nnext check point",
                   "Flash: for 10 s, break\nthe hazards you touch\nMagnet: for 10 s,\n"
                   "carrots fly to you\nFlag: skip to the\nnext check point", text_size=26),
            label("Goal", "Take the carrots and all four cups, and reach the finish flag!", 34, box=(1150, 60),
                  position=(0, -330), color=WOOD, roomy={"at": (0, -390), "size": (1500, 100), "wrap": True}),
            ui("GoalCarrot", (0.5, 0.5), (72, 72), (-640, -330), (0.5, 0.5), image(G + "icon_carrot", raycast=False),
               roomy={"at": (-800, -390)}),
            ui("GoalCup", (0.5, 0.5), (72, 72), (640, -330), (0.5, 0.5), image(G + "cup_on", raycast=False),
               roomy={"at": (800, -390)}),
        ]),
    ])


def key_legend(action, size, cap):
    """The name of the key bound to `action`, over the blank key cap `cap` (a path) of `size`."""
    o = obj("Legend", rect(size=(size * 0.86, size * 0.7)), text("", int(size * 0.5), color="#3a3a3aff"),
            position=(0, size * 0.05))
    o["components"].append(game("KeyHint", label=".", text="{" + action + "}", capSize=int(size * 0.5), cap=cap))
    return o


def spring_sprite():
    """The pushed look of the spring pads, once the props art has one."""
    found = sorted(glob.glob(os.path.join(ROOT, "assets", "sprites", "props", "*spring*push*.png")))
    if not found:
        sys.exit("make_gameplay: no pushed spring sprite under assets/sprites/props")
    return {"springs": "props/" + os.path.splitext(os.path.basename(found[0]))[0]}


def game_manager():
    # A canvas of its own above the HUD: the start captions, the pause panel
    # and the help panel, which the manager's animations move.
    return obj(GM, canvas(20), components_extra=[
        game(GM, pausePanel=f"{GM}/PausePanel", help=f"{GM}/Help", anim=GM, flash="Bunny/Flash",
             resumeCount=f"{GM}/ResumeCount", magnetTimeLeft=f"{C}/Status/Magnet/TimeLeft", shopPanel=f"{GM}/Shop", gear=f"{C}/Cups/Settings",
             assistBadges=[f"{C}/AssistBadge", f"{C}/FinishGame/Score/AssistBadge"],
             **spring_sprite()),
        animator("gameplay_manager", unscaled=True),
        game("StartGameAnim", ready=f"{GM}/Ready", go=f"{GM}/Go"),
    ], children=[
        ui("Ready", (0.5, 0.5), (800, 280), (0, 20), (0.5, 0.5), image(G + "caption_ready", raycast=False),
           scale=(0, 0, 1)),
        ui("Go", (0.5, 0.5), (560, 320), (0, 20), (0.5, 0.5), image(G + "caption_go", raycast=False),
           scale=(0, 0, 1), active=False),
        pause_panel(),
        help_panel(),
        shop_panel(),
        # Counts a held run back in, over the bunny's part of the screen.
        obj("ResumeCount", rect(anchor=(0.5, 0.5), size=(400, 300)), text("3", 220, color=CREAM, outline=WOOD),
            position=(0, 60), active=False),
    ])


def shop_panel():
    # The shop over a paused run (or the game-over panel), its carrot total in
    # the panel's top-right corner; its back button returns to the run.
    total = obj("CarrotTotal", rect(anchor=(1, 1), size=(306, 108)), image("menu/carrot_counter", raycast=False),
                position=(-200, -80), children=[
                    obj("Count", rect(anchor=(1, 0.5), pivot=(1, 0.5), size=(200, 90)), text("0", 50, color=BROWN),
                        position=(-10, 0)),
                ])
    shop = shop_kit.shop_panel(f"{GM}/Shop", GM, "CloseShop", (1400, 780), (95, -80), extra=[total])
    shop["children"].insert(0, dim())
    return shop


def ui_manager():
    st, cups, road_, fin = f"{C}/Status", f"{C}/Cups", f"{C}/Road", f"{C}/FinishGame"
    return obj("UIManager", components_extra=[game(
        "UIManager",
        player="Bunny",
        redPoint=f"{road_}/Marker",
        startPoint=f"{road_}/StartPoint",
        endPoint=f"{road_}/EndPoint",
        virtualStartPoint=f"{road_}/VirtualStart",
        virtualEndPoint=f"{road_}/VirtualEnd",
        achivedCarrot=f"{st}/CarrotPlate/Count",
        zero=f"{st}/CarrotPlate/Zero",
        itemCheckPoint=f"{st}/CheckPoint/Badge/Count",
        itemFlash=f"{st}/Flash/Badge/Count",
        itemMagnet=f"{st}/Magnet/Badge/Count",
        itemRespawn=f"{fin}/TotalRespawn/Count",
        life=f"{st}/Lives/Count",
        virtualCheckPoint=f"{road_}/CheckPoint",
        roadStatus=road_,
        carrotStatus=f"{st}/CarrotPlate/Meter/Fill",
        cupImage=[f"{cups}/Cup{i}" for i in range(4)],
        cupCollect=f"{cups}/Plate",
        finishGame=fin,
        winGame=f"{fin}/WinGame",
        loseGame=f"{fin}/LoseGame",
        other=f"{fin}/Panel",
        score=f"{fin}/Score",
        achivement=f"{fin}/Achivement",
        totalRespawn=f"{fin}/TotalRespawn",
        winGameButtons=f"{fin}/WinButtons",
        looseGameButtons=f"{fin}/LoseButtons",
        gameScore=f"{fin}/Score/Value",
        bestScore=f"{fin}/Achivement/Value",
        levelOrCheckPoint=[G + "btn_next", G + "btn_respawn"],
        levelorCheckPointBtn=f"{fin}/WinButtons/Next",
        fullCup=f"{fin}/Achivement/FullCup",
        noSlam=f"{fin}/Achivement/NoSlam",
        hightScore=f"{fin}/Achivement/HightScore",
        fullCupSpr=[G + "rec_cup_off", G + "rec_cup_on"],
        noSlamSpr=[G + "rec_life_off", G + "rec_life_on"],
        hightScoreSpr=[G + "rec_best_off", G + "rec_best_on"],
        backgroundMat="gameplay_background",
        backgroundTexture=[f"{G}bg_level{i}" for i in range(LEVELS)],
        powerUpButtons=[f"{st}/Flash", f"{st}/Magnet", f"{st}/CheckPoint"],
        statusParent=st,
        cupsParent=cups,
    )])


# ---------------------------------------------------------------- feel


def _child(o, path):
    for name in path.split("/"):
        o = next((c for c in o.get("children", []) if c["name"] == name), None)
        if o is None:
            return None
    return o


def _add(o, component=None, child=None):
    if o is None:
        return
    if component:
        o.setdefault("components", []).append(component)
    if child:
        o.setdefault("children", []).append(child)


def add_flash(bunny_obj, hud):
    """The flash breaks hazards (not a gap's floor); its button counts down."""
    flash = _child(bunny_obj, "Flash")
    smash = obj("Smash", active=False, components_extra=[
        {"type": "SpriteRenderer", "sprite": "props/smash", "sortingOrder": 6}])
    _add(flash, game("FlashBreak", player="Bunny", reach=0.3, spare=["Pit"], burst="Bunny/Flash/Smash",
                     smash="sfx/smash", timeLeft=f"{C}/Status/Flash/TimeLeft", duration=10), smash)
    # The seconds left, over the button's face, while the flash is on.
    _add(_child(hud, "Status/Flash"), child=obj(
        "TimeLeft", rect(anchor=(0.5, 0.5), size=(140, 90)), text("10", 56, color=CREAM, outline=WOOD),
        position=(0, 4), active=False))


def add_magnet_time_left(hud):
    """The magnet's seconds left over its button, as the flash's."""
    _add(_child(hud, "Status/Magnet"), child=obj(
        "TimeLeft", rect(anchor=(0.5, 0.5), size=(140, 90)), text("10", 56, color=CREAM, outline=WOOD),
        position=(0, 4), active=False))


def add_run_prompt(hud):
    """"hold to run" over the sprint button while the bunny waits for the player."""
    sprint = _child(hud, "SprintButton")
    if sprint is None:
        return
    prompt = obj("Prompt", rect(anchor=(0.5, 0.5), size=(380, 80)), text("hold to run", 44, color=CREAM, outline=WOOD),
                 position=(90, 170), active=False, roomy={"at": (150, 170), "size": (520, 90)})
    _add(sprint, game("RunPrompt", prompt=f"{C}/SprintButton/Prompt", keyHint=f"{C}/SprintButton/Key",
                      countdown=[f"{GM}/Ready", f"{GM}/Go"]), prompt)


def add_worn_skin(hud):
    """The progress marker and the lose panel's face in the worn skin's colours."""
    for path, base in (("Road/Marker", "bunny_marker"), ("FinishGame/LoseGame/Bunny", "bunny_sad")):
        _add(_child(hud, path), game("WornSkin", looks=[G + base] + [f"{G}{base}{i}" for i in range(1, 5)]))


def juice():
    # Last, so its jolt of the camera comes after the camera kept to its rig.
    return obj("Juice", components_extra=[game("DeathJolt", view="Main Camera", hitStop=0.06, shake=0.12,
                                               shakeSeconds=0.3)])


def check_point_flags():
    # After the HUD, so its first frame finds the bar's check-point markers.
    return obj("CheckPointFlags", components_extra=[
        game("CheckPointFlags", posts=[f"props/checkpoint{i}_post" for i in range(LEVELS)],
             flags=[f"props/checkpoint{i}_flag" for i in range(LEVELS)], flag="CheckPointFlags/Flag",
             lowered=[0.48, 0.55, 0], raised=[0.48, 1.84, 0], hoistTime=0.6,
             road=f"{C}/Road", marker=f"{C}/Road/CheckPoint", litMarker=G + "flag_marker_on"),
    ], children=[obj("Flag", active=False, components_extra=[{"type": "SpriteRenderer", "sortingOrder": 5}])])


# ---------------------------------------------------------------- output


def write_json(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    build_animations()
    player, hud = bunny(), hud_canvas()
    add_flash(player, hud)
    add_magnet_time_left(hud)
    add_run_prompt(hud)
    add_worn_skin(hud)
    objects = [o for o in (ui_manager(), game_manager(), camera(), player, camera_rig(), ghost(), record_ghost(),
                           record_name(), audio_manager(), hud,
                           check_point_flags(), ads_handler(), settings_panel(), juice()) if o]
    assets = assets_dir()
    write_scene(os.path.join(assets, "scenes", "Gameplay.json"), objects)
    os.makedirs(os.path.join(assets, "animations"), exist_ok=True)
    for name, doc in ANIMS.items():
        write_json(os.path.join(assets, "animations", name + ".anim.json"), doc)
    for name, doc in CONTROLLERS.items():
        write_json(os.path.join(assets, "animations", name + ".controller.json"), doc)
    os.makedirs(os.path.join(assets, "materials"), exist_ok=True)
    write_json(os.path.join(assets, "materials", "gameplay_background.json"),
               {"texture": G + "bg_level0", "repeat": True})


if __name__ == "__main__":
    main()
