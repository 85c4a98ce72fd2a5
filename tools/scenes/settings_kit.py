"""The settings panel, shared by the main menu (from the title panel's gear)
and the gameplay scene (from the gear's drop-down): settings_panel() returns
a root object with a canvas of its own above every other, carrying the
SettingsPanel behaviour; its "Panel" child is what opens and closes.

Rows on the left: music and effects volume (- value +), full screen and
the on-screen run controls. A button at the top right opens the assist page
(game speed, practice, sprint toggle, one button; reduced motion), which lies over the first page until its back button;
one at the bottom the online page (the boards' switch, the player's name, the server). On the right, one row per action with four key
slots (Controls' order and slot count). Coordinates are reference pixels of
the 1920x1080 canvas, y up, relative to the panel's centre.
"""
from scene_kit import bleed, button, canvas, image, obj, rect, text

ROOT = "Settings"
PANEL = f"{ROOT}/Panel"
ACTIONS = ["Jump", "Sprint", "Flash", "Magnet", "Skip", "Pause"]  # labels, in Controls' order
SLOTS = 4
BROWN = "#4a2a10ff"
CREAM = "#fff8e6ff"
WOOD = "#6b3d16ff"
SORT = 80  # above the HUD (0), the manager's panels (20) and the menu


def _label(name, value, size, pos, box, color=BROWN, align="center"):
    return obj(name, rect(size=box), text(value, size, color=color, align=align), position=pos)


def _button(name, op, arg, pos, size, caption, sprite="menu/button_wide", caption_size=34):
    return obj(name, rect(size=size), image(sprite), button(ROOT, op, arg), position=pos, children=[
        obj("Label", rect(size=size), text(caption, caption_size, color=CREAM, outline=WOOD)),
    ])


# Every button is at least 116 px both ways: a thumb's width on a phone.
BTN = 116


def _volume_row(name, caption, op, y):
    return obj(name, rect(size=(760, BTN)), position=(-470, y), children=[
        _label("Caption", caption, 40, (-230, 0), (300, 80), align="left"),
        _button("Down", op, -10, (50, 0), (120, BTN), "-", "menu/map_button", 60),
        _label("Value", "100", 46, (180, 0), (120, 80)),
        _button("Up", op, 10, (310, 0), (120, BTN), "+", "menu/map_button", 60),
    ])


def _toggle_row(name, caption, op, y):
    # The caption reaches up to the switch: translations run longer.
    return obj(name, rect(size=(760, BTN)), position=(-470, y), children=[
        _label("Caption", caption, 40, (-180, 0), (400, 80), align="left"),
        _button("Switch", op, None, (180, 0), (300, BTN), "", caption_size=40),
    ])


def _key_row(a, label, y):
    slots = [_button(f"Slot{s}", "Rebind", a * SLOTS + s, (-80 + 156 * s, 0), (146, BTN), "-",
                     "shop/btn_select", 30) for s in range(SLOTS)]
    return obj(f"Keys{a}", rect(size=(800, BTN)), position=(400, y), children=[
        _label("Caption", label, 36, (-280, 0), (200, 70), align="left"),
        *slots,
    ])


ASSIST = f"{PANEL}/Assist"
# The assist page: (row name, caption, operation); assists on the left,
# comfort on the right.
ASSISTS = [("Speed", "Game speed", "GameSpeed"), ("Practice", "Practice mode", "Practice"),
           ("SprintToggle", "Sprint", "SprintToggle"), ("OneButton", "One button", "OneButton")]
COMFORT = [("Motion", "Reduced motion", "ReducedMotion"), ("Contrast", "High-contrast hazards", "HighContrast")]


def _option_row(name, caption, op, x, y):
    return obj(name, rect(size=(840, BTN)), position=(x, y), children=[
        _label("Caption", caption, 38, (-190, 0), (440, 80), align="left"),
        _button("Switch", op, None, (270, 0), (280, BTN), "", caption_size=38),
    ])


def _language_row(x, y):
    # Wider: a language's own name ("Português (Brasil)") is long.
    return obj("Language", rect(size=(840, BTN)), position=(x, y), children=[
        _label("Caption", "Language", 38, (-260, 0), (300, 80), align="left"),
        _button("Switch", "Language", None, (200, 0), (420, BTN), "", caption_size=34),
    ])


def assist_page():
    """Over the panel's first page: assist options and comfort settings."""
    rows = [_option_row(n, c, op, -450, 200 - 140 * i) for i, (n, c, op) in enumerate(ASSISTS)]
    rows += [_option_row(n, c, op, 450, 200 - 140 * i) for i, (n, c, op) in enumerate(COMFORT)]
    rows.append(_language_row(450, 200 - 140 * len(COMFORT)))
    return obj("Assist", active=False, children=[
        obj("Plate", rect(size=(1840, 1050)), image("menu/panel")),
        obj("Header", rect(anchor=(0.5, 0.5), size=(1000, 100)),
            text("Assist & comfort", 60, color=CREAM, outline=WOOD), position=(0, 465)),
        _label("AssistTitle", "Assist", 44, (-450, 330), (840, 70)),
        _label("ComfortTitle", "Comfort", 44, (450, 330), (840, 70)),
        *rows,
        _label("Note", "A run with an assist on keeps no best time and no ghost.", 32, (0, -400), (1600, 60)),
        obj("Back", rect(size=(150, 150)), image("menu/btn_back"), button(ROOT, "CloseAssist"),
            position=(-810, 440)),
    ])


ONLINE = f"{PANEL}/Online"


def online_page():
    """Over the panel's first page: the online boards' switch, name and server."""
    return obj("Online", active=False, children=[
        obj("Plate", rect(size=(1840, 1050)), image("menu/panel")),
        obj("Header", rect(anchor=(0.5, 0.5), size=(1000, 100)),
            text("Online boards", 60, color=CREAM, outline=WOOD), position=(0, 465)),
        _option_row("Boards", "Online boards", "OnlineBoards", -450, 200),
        obj("Name", rect(size=(840, BTN)), position=(-450, 60), children=[
            _label("Caption", "Name", 38, (-260, 0), (300, 80), align="left"),
            _button("Switch", "EditName", None, (200, 0), (420, BTN), "", caption_size=34),
        ]),
        _option_row("Ghost", "Ghost to race", "GhostChoice", -450, -80),
        obj("Server", rect(size=(840, BTN)), position=(450, 200), children=[
            _label("Caption", "Server", 38, (-260, 0), (300, 80), align="left"),
            _label("Value", "", 30, (140, 0), (540, 80), align="left"),
        ]),
        _label("Waiting", "", 32, (450, 60), (840, 60)),
        _label("Hint", "", 32, (0, -260), (1600, 60)),
        _label("Note", "Your best times go to the boards with the run's input, which the server plays again.\n"
               "Runs with an assist or a power-up stay on this device.", 32, (0, -380), (1600, 110)),
        obj("Back", rect(size=(150, 150)), image("menu/btn_back"), button(ROOT, "CloseOnline"),
            position=(-810, 440)),
    ])


def settings_panel(on_screen_controls=(), sprint_control=None):
    """on_screen_controls: paths of the run buttons the panel shows or hides;
    sprint_control: the one of them that one-button mode hides."""
    key_rows = [_key_row(a, label, 300 - 124 * a) for a, label in enumerate(ACTIONS)]
    behaviour = {
        "type": "SettingsPanel",
        "panel": PANEL,
        "musicValue": f"{PANEL}/Music/Value",
        "soundValue": f"{PANEL}/Effects/Value",
        "fullScreenValue": f"{PANEL}/FullScreen/Switch/Label",
        "controlsValue": f"{PANEL}/Controls/Switch/Label",
        "ghostValue": f"{PANEL}/Ghosts/Switch/Label",
        "hint": f"{PANEL}/Hint",
        "keyTexts": [f"{PANEL}/Keys{a}/Slot{s}/Label" for a in range(len(ACTIONS)) for s in range(SLOTS)],
        "keyboardOnly": [f"{PANEL}/Keys{a}" for a in range(len(ACTIONS))] + [f"{PANEL}/ResetKeys", f"{PANEL}/Hint"],
        "onScreenControls": list(on_screen_controls),
        "assistPage": ASSIST,
        "speedValue": f"{ASSIST}/Speed/Switch/Label",
        "practiceValue": f"{ASSIST}/Practice/Switch/Label",
        "sprintValue": f"{ASSIST}/SprintToggle/Switch/Label",
        "oneButtonValue": f"{ASSIST}/OneButton/Switch/Label",
        "motionValue": f"{ASSIST}/Motion/Switch/Label",
        "contrastValue": f"{ASSIST}/Contrast/Switch/Label",
        "languageValue": f"{ASSIST}/Language/Switch/Label",
        "onlinePage": ONLINE,
        "onlineValue": f"{ONLINE}/Boards/Switch/Label",
        "nameValue": f"{ONLINE}/Name/Switch/Label",
        "serverValue": f"{ONLINE}/Server/Value",
        "waitingValue": f"{ONLINE}/Waiting",
        "ghostChoiceValue": f"{ONLINE}/Ghost/Switch/Label",
        "onlineHint": f"{ONLINE}/Hint",
    }
    if sprint_control:
        behaviour["sprintControl"] = sprint_control
    return obj(ROOT, canvas(SORT), components_extra=[behaviour], children=[
        # The plate's size, shrunk to fit where a phone's insets leave less.
        obj("Panel", {**rect(size=(1840, 1050)), "fit": True}, active=False, children=[
            # Full screen and pointer-opaque: nothing underneath takes a tap.
            obj("Dim", bleed(), {"type": "UIImage", "color": "#000000a0"}),
            obj("Plate", rect(size=(1840, 1050)), image("menu/panel")),
            obj("Header", rect(anchor=(0.5, 0.5), size=(1000, 100)),
                text("Settings", 60, color=CREAM, outline=WOOD), position=(0, 465)),
            _volume_row("Music", "Music", "MusicVolume", 300),
            _volume_row("Effects", "Effects", "SoundVolume", 160),
            _toggle_row("FullScreen", "Full screen", "FullScreen", 20),
            _toggle_row("Controls", "Touch buttons", "OnScreenControls", -120),
            _toggle_row("Ghosts", "Best-run ghost", "Ghosts", -260),
            *key_rows,
            _button("ResetKeys", "ResetKeys", None, (-470, -400), (360, BTN), "Default keys", caption_size=36),
            _label("Hint", "", 32, (450, -420), (800, 60)),
            obj("Close", rect(size=(150, 150)), image("menu/btn_back"), button(ROOT, "Close"),
                position=(-810, 440)),
            _button("AssistButton", "OpenAssist", None, (690, 440), (380, BTN), "Assist & comfort",
                    caption_size=34),
            _button("OnlineButton", "OpenOnline", None, (-110, -400), (300, BTN), "Online", caption_size=36),
            assist_page(),
            online_page(),
        ]),
    ])


def open_button(name, sprite, pos, size, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    """A button elsewhere in the scene that opens the panel."""
    return obj(name, rect(anchor=anchor, size=size, pivot=pivot), image(sprite), button(ROOT, "Open"),
               position=pos)
