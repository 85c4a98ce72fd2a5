"""The settings panel, shared by the main menu (from the title panel's gear)
and the gameplay scene (from the gear's drop-down): settings_panel() returns
a root object with a canvas of its own above every other, carrying the
SettingsPanel behaviour; its "Panel" child is what opens and closes.

Rows on the left: music and effects volume (- value +), full screen and
the on-screen run controls. The roomy layout (plat::Roomy: phones, larger
text) moves and sizes the same objects (see R_BTN), and gives the key grid a
page of its own. A button at the top right opens the assist page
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


def _label(name, value, size, pos, box, color=BROWN, align="center", roomy=None):
    return obj(name, rect(size=box), text(value, size, color=color, align=align), position=pos, roomy=roomy)


def _button(name, op, arg, pos, size, caption, sprite="menu/button_wide", caption_size=34, roomy=None):
    # The label follows the button's roomy size: it fills it.
    label_roomy = {"size": roomy["size"]} if roomy and "size" in roomy else None
    return obj(name, rect(size=size), image(sprite), button(ROOT, op, arg), position=pos, roomy=roomy, children=[
        obj("Label", rect(size=size), text(caption, caption_size, color=CREAM, outline=WOOD), roomy=label_roomy),
    ])


# Every button is at least 116 px both ways: a thumb's width on a phone.
BTN = 116

# The roomy layout (phones, larger text; plat::Roomy): every button at least
# R_BTN both ways (44 CSS px on a phone held sideways, where a reference pixel
# is 0.36 CSS px) and R_GAP apart (8 CSS px). The first page takes two columns
# of rows, each caption above its control; the key grid goes to a page of
# its own.
R_BTN = 132
R_GAP = 26
R_COLUMNS = (-450, 450)
# Where each of a column's three rows has its caption and its control.
R_ROWS = [(310, 205), (80, -25), (-150, -255)]
R_BOTTOM = -410  # the key page's bottom row (inside the plate's inner frame)
R_CAPTION = (820, 64)


def _roomy_row(column, row):
    return {"at": (R_COLUMNS[column], R_ROWS[row][1]), "size": (840, R_BTN)}


def _roomy_caption():
    # Above the row's control, as wide as the column.
    return {"at": (0, R_ROWS[0][0] - R_ROWS[0][1]), "size": R_CAPTION}


def _volume_row(name, caption, op, y, column, row):
    return obj(name, rect(size=(760, BTN)), position=(-470, y), roomy=_roomy_row(column, row), children=[
        _label("Caption", caption, 40, (-230, 0), (300, 80), align="left", roomy=_roomy_caption()),
        _button("Down", op, -10, (50, 0), (120, BTN), "-", "menu/map_button", 60,
                roomy={"at": (-354, 0), "size": (R_BTN, R_BTN)}),
        _label("Value", "100", 46, (180, 0), (120, 80), roomy={"at": (-200, 0), "size": (150, 90)}),
        _button("Up", op, 10, (310, 0), (120, BTN), "+", "menu/map_button", 60,
                roomy={"at": (-46, 0), "size": (R_BTN, R_BTN)}),
    ])


def _toggle_row(name, caption, op, y, column, row):
    # The caption reaches up to the switch: translations run longer.
    return obj(name, rect(size=(760, BTN)), position=(-470, y), roomy=_roomy_row(column, row), children=[
        _label("Caption", caption, 40, (-180, 0), (400, 80), align="left", roomy=_roomy_caption()),
        _button("Switch", op, None, (180, 0), (300, BTN), "", caption_size=40,
                roomy={"at": (-220, 0), "size": (400, R_BTN)}),
    ])


# The key grid on its own page in the roomy layout: two columns of three
# actions, each caption above its four slots.
R_SLOT = (194, R_BTN)


def _key_row(a, label, y):
    column, row = divmod(a, 3)
    slot_x = [(s - (SLOTS - 1) / 2) * (R_SLOT[0] + 24) for s in range(SLOTS)]
    slots = [_button(f"Slot{s}", "Rebind", a * SLOTS + s, (-80 + 156 * s, 0), (146, BTN), "-",
                     "shop/btn_select", 30, roomy={"at": (slot_x[s], 0), "size": R_SLOT}) for s in range(SLOTS)]
    return obj(f"Keys{a}", rect(size=(800, BTN)), position=(400, y),
               roomy={"at": (R_COLUMNS[column], R_ROWS[row][1]), "size": (860, R_BTN)}, children=[
        _label("Caption", label, 36, (-280, 0), (200, 70), align="left",
               roomy={"at": (0, R_ROWS[0][0] - R_ROWS[0][1]), "size": (850, 64)}),
        *slots,
    ])


KEYS = f"{PANEL}/KeyGrid"


def key_grid():
    """The key bindings: part of the first page in the default layout, a page
    of its own (with its plate, header and back button) in the roomy one,
    opened by the first page's "Keys" button. Shown once a keyboard was used."""
    key_rows = [_key_row(a, label, 300 - 124 * a) for a, label in enumerate(ACTIONS)]
    page_only = {"show": "roomy"}
    return obj("KeyGrid", children=[
        obj("Plate", rect(size=(1840, 1050)), image("menu/panel"), roomy=page_only),
        obj("Header", rect(anchor=(0.5, 0.5), size=(1000, 100)),
            text("Keys", 60, color=CREAM, outline=WOOD), position=(0, 465), roomy=page_only),
        obj("Back", rect(size=(150, 150)), image("menu/btn_back"), button(ROOT, "CloseKeys"),
            position=(-810, 440), roomy=page_only),
        *key_rows,
        _button("ResetKeys", "ResetKeys", None, (-470, -400), (360, BTN), "Default keys", caption_size=36,
                roomy={"at": (-560, R_BOTTOM), "size": (520, R_BTN)}),
        _label("Hint", "", 32, (450, -420), (800, 60), roomy={"at": (300, R_BOTTOM), "size": (1060, 110)}),
    ])


ASSIST = f"{PANEL}/Assist"
# The assist page: (row name, caption, operation); assists on the left,
# comfort on the right.
ASSISTS = [("Speed", "Game speed", "GameSpeed"), ("Practice", "Practice mode", "Practice"),
           ("SprintToggle", "Sprint", "SprintToggle"), ("OneButton", "One button", "OneButton")]
COMFORT = [("Motion", "Reduced motion", "ReducedMotion"), ("Contrast", "High-contrast hazards", "HighContrast"),
           ("LargerText", "Larger text", "LargerText")]
# The assist and online pages' rows in the roomy layout: R_BTN high, R_GAP apart.
R_PAGE_ROWS = [215 - (R_BTN + R_GAP) * i for i in range(4)]


# A page row in the roomy layout: R_PAGE_ROW wide about its column's centre,
# clear of the frame's edges.
R_PAGE_ROW = (850, R_BTN)


def _roomy_page_row(x, y):
    return {"at": (x * 440 / 450, y), "size": R_PAGE_ROW}


def _option_row(name, caption, op, x, y, roomy_y):
    return obj(name, rect(size=(840, BTN)), position=(x, y), roomy=_roomy_page_row(x, roomy_y), children=[
        _label("Caption", caption, 38, (-190, 0), (440, 80), align="left",
               roomy={"at": (-160, 0), "size": (530, 100)}),
        _button("Switch", op, None, (270, 0), (280, BTN), "", caption_size=38,
                roomy={"at": (265, 0), "size": (320, R_BTN)}),
    ])


def _language_row(x, y, roomy_y):
    # Wider: a language's own name ("Português (Brasil)") is long.
    return obj("Language", rect(size=(840, BTN)), position=(x, y), roomy=_roomy_page_row(x, roomy_y), children=[
        _label("Caption", "Language", 38, (-260, 0), (300, 80), align="left",
               roomy={"at": (-265, 0), "size": (310, 100)}),
        _button("Switch", "Language", None, (200, 0), (420, BTN), "", caption_size=34,
                roomy={"at": (195, 0), "size": (460, R_BTN)}),
    ])


def assist_page():
    """Over the panel's first page: assist options and comfort settings."""
    rows = [_option_row(n, c, op, -450, 200 - 140 * i, R_PAGE_ROWS[i]) for i, (n, c, op) in enumerate(ASSISTS)]
    # Comfort's rows stand closer: there are four of them with the language.
    rows += [_option_row(n, c, op, 450, 200 - 125 * i, R_PAGE_ROWS[i]) for i, (n, c, op) in enumerate(COMFORT)]
    rows.append(_language_row(450, 200 - 125 * len(COMFORT), R_PAGE_ROWS[len(COMFORT)]))
    return obj("Assist", active=False, children=[
        obj("Plate", rect(size=(1840, 1050)), image("menu/panel")),
        obj("Header", rect(anchor=(0.5, 0.5), size=(1000, 100)),
            text("Assist & comfort", 60, color=CREAM, outline=WOOD), position=(0, 465)),
        _label("AssistTitle", "Assist", 44, (-450, 330), (840, 70), roomy={"at": (-450, 335)}),
        _label("ComfortTitle", "Comfort", 44, (450, 330), (840, 70), roomy={"at": (450, 335)}),
        *rows,
        _label("Note", "A run with an assist on keeps no best time and no ghost.", 32, (0, -400), (1600, 60),
               roomy={"at": (0, -420), "size": (1760, 80)}),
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
        _option_row("Boards", "Online boards", "OnlineBoards", -450, 200, R_PAGE_ROWS[0]),
        obj("Name", rect(size=(840, BTN)), position=(-450, 60), roomy=_roomy_page_row(-450, R_PAGE_ROWS[1]),
            children=[
            _label("Caption", "Name", 38, (-260, 0), (300, 80), align="left",
                   roomy={"at": (-265, 0), "size": (310, 100)}),
            _button("Switch", "EditName", None, (200, 0), (420, BTN), "", caption_size=34,
                    roomy={"at": (195, 0), "size": (460, R_BTN)}),
        ]),
        _option_row("Ghost", "Ghost to race", "GhostChoice", -450, -80, R_PAGE_ROWS[2]),
        obj("Server", rect(size=(840, BTN)), position=(450, 200), roomy=_roomy_page_row(450, R_PAGE_ROWS[0]),
            children=[
            _label("Caption", "Server", 38, (-260, 0), (300, 80), align="left",
                   roomy={"at": (-265, 0), "size": (310, 100)}),
            _label("Value", "", 30, (140, 0), (540, 80), align="left", roomy={"at": (160, 0), "size": (540, 100)}),
        ]),
        _label("Waiting", "", 32, (450, 60), (840, 60), roomy={"at": (450, R_PAGE_ROWS[1]), "size": (880, 100)}),
        _label("Hint", "", 32, (0, -260), (1600, 60), roomy={"at": (0, -250), "size": (1760, 80)}),
        _label("Note", "Your best times go to the boards with the run's input, which the server plays again.\n"
               "Runs with an assist or a power-up stay on this device.", 32, (0, -380), (1600, 110),
               roomy={"at": (0, -400), "size": (1780, 130)}),
        obj("Back", rect(size=(150, 150)), image("menu/btn_back"), button(ROOT, "CloseOnline"),
            position=(-810, 440)),
    ])


def settings_panel(on_screen_controls=(), sprint_control=None):
    """on_screen_controls: paths of the run buttons the panel shows or hides;
    sprint_control: the one of them that one-button mode hides."""
    behaviour = {
        "type": "SettingsPanel",
        "panel": PANEL,
        "musicValue": f"{PANEL}/Music/Value",
        "soundValue": f"{PANEL}/Effects/Value",
        "fullScreenValue": f"{PANEL}/FullScreen/Switch/Label",
        "controlsValue": f"{PANEL}/Controls/Switch/Label",
        "ghostValue": f"{PANEL}/Ghosts/Switch/Label",
        "hint": f"{KEYS}/Hint",
        "keyTexts": [f"{KEYS}/Keys{a}/Slot{s}/Label" for a in range(len(ACTIONS)) for s in range(SLOTS)],
        "keyboardOnly": [KEYS, f"{PANEL}/KeysButton"],
        "keysPage": KEYS,
        "onScreenControls": list(on_screen_controls),
        "assistPage": ASSIST,
        "speedValue": f"{ASSIST}/Speed/Switch/Label",
        "practiceValue": f"{ASSIST}/Practice/Switch/Label",
        "sprintValue": f"{ASSIST}/SprintToggle/Switch/Label",
        "oneButtonValue": f"{ASSIST}/OneButton/Switch/Label",
        "motionValue": f"{ASSIST}/Motion/Switch/Label",
        "contrastValue": f"{ASSIST}/Contrast/Switch/Label",
        "largerTextValue": f"{ASSIST}/LargerText/Switch/Label",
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
            _volume_row("Music", "Music", "MusicVolume", 300, 0, 0),
            _volume_row("Effects", "Effects", "SoundVolume", 160, 0, 1),
            _toggle_row("FullScreen", "Full screen", "FullScreen", 20, 0, 2),
            _toggle_row("Controls", "Touch buttons", "OnScreenControls", -120, 1, 0),
            _toggle_row("Ghosts", "Best-run ghost", "Ghosts", -260, 1, 1),
            obj("Close", rect(size=(150, 150)), image("menu/btn_back"), button(ROOT, "Close"),
                position=(-810, 440)),
            _button("AssistButton", "OpenAssist", None, (690, 440), (380, BTN), "Assist & comfort",
                    caption_size=34, roomy={"at": (650, 430), "size": (460, R_BTN)}),
            _button("OnlineButton", "OpenOnline", None, (-110, -400), (300, BTN), "Online", caption_size=36,
                    roomy={"at": (R_COLUMNS[1] - 215, R_ROWS[2][1]), "size": (400, R_BTN)}),
            # The roomy layout's way to the key grid's page, beside Online.
            obj("KeysButton", rect(size=(400, R_BTN)), image("menu/button_wide"), button(ROOT, "OpenKeys"),
                position=(0, 0), roomy={"at": (R_COLUMNS[1] + 215, R_ROWS[2][1]), "show": "roomy"}, children=[
                obj("Label", rect(size=(400, R_BTN)), text("Keys", 36, color=CREAM, outline=WOOD)),
            ]),
            key_grid(),
            assist_page(),
            online_page(),
        ]),
    ])


def open_button(name, sprite, pos, size, anchor=(0.5, 0.5), pivot=(0.5, 0.5), roomy=None):
    """A button elsewhere in the scene that opens the panel."""
    return obj(name, rect(anchor=anchor, size=size, pivot=pivot), image(sprite), button(ROOT, "Open"),
               position=pos, roomy=roomy)
