#!/usr/bin/env python3
"""Writes assets/scenes/Mainmenu.json, the main menu scene.

The menu repeats the same widgets per level and per map, so it is generated
rather than typed; edit the layout here and run this script again.
Coordinates are reference pixels of the 1920x1080 canvas, y up, relative to
the anchor point; world objects use world units (108 px each).
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from scene_kit import (ads_handler, assets_dir, audio_manager, button, camera, canvas, image, obj,  # noqa: E402
                       panel_header, rect, text, write_scene)
import settings_kit  # noqa: E402
import shop_kit  # noqa: E402

MENU = "Menu"
C = "Canvas"
LEVELS = 3
MAPS = 10
LEVEL_NAMES = ["Sunny Meadow", "Deep Forest", "Sunset Hills"]
# Panels stay clear of the screen corners, where the carrot total and the
# audio switches sit, so no button hides another.
PANEL = (1400, 780)
CORNER = (95, -80)  # panel buttons: offset of their centre from the panel's top corners
# The roomy layout (phones, larger text) lifts them, to keep 26 px from the map tiles.
R_CORNER = {"at": (95, -55)}
R_TILE = 156
R_CORNER_RIGHT = {"at": (-95, -55)}


VERSION = "1.0"
CREDITS = f"Meadow Dash {VERSION}  ·  made by the Meadow Dash team  ·  DejaVu fonts"


def title_panel():
    # The credits line is drawn glyph by glyph in the GUI pass, along the
    # bottom edge, while the title panel is shown.
    # Roomy (phones, larger text): the line drawn at 36 px instead of 24.
    credits = {"type": "TitleCredits", "font": "Credits", "roomyFont": "CreditsLarge", "text": CREDITS,
               "baseline": [32, 24],
               "color": "#fffbeeff", "shadow": "#2f4a1cb0"}
    # The whole screen: on a 4:3 screen the hint keeps to the bottom and the
    # gear to its corner.
    return obj("Title", rect(anchor=(0, 0), size=(0, 0)) | {"anchorMax": [1, 1]}, components_extra=[credits], children=[
        obj("Logo", rect(anchor=(0.5, 1), size=(1100, 360)), image("menu/title_logo"), position=(0, -250)),
        obj("PlayButton", rect(anchor=(0.5, 0.5), size=(300, 300)), image("menu/btn_play"),
            button(MENU, "StartGame"), position=(0, -170)),
        # Roomy: the larger words in two lines if they must.
        obj("Hint", rect(anchor=(0.5, 0), size=(1500, 60)),
            text("", 34, color="#2f4a1cff", outline="#ffffffb0"), position=(0, 100),
            roomy={"at": (0, 140), "size": (1500, 110), "wrap": True},
            components_extra=[{"type": "KeyHint", "label": ".", "text": "Tap play, or press {Sprint} to sprint and {Jump} to jump in a run",
                                 "touchText": "Tap play, then hold the green button to run and tap the blue one to jump"}]),
        settings_kit.open_button("SettingsButton", "gameplay/btn_settings", (-40, -40), (150, 150),
                                 anchor=(1, 1), pivot=(1, 1)),
    ])


def level_selector():
    cards = []
    for i in range(LEVELS):
        x = (i - 1) * 440
        cards.append(obj(f"Level{i}", rect(size=(380, 440)), image(f"menu/level_{i}"),
                         button(MENU, "LevelSelect", i), position=(x, -40), children=[
            obj("Label", rect(anchor=(0.5, 0), size=(360, 70)),
                text(f"{i + 1}. {LEVEL_NAMES[i]}", 32, color="#4a2a10ff"), position=(0, 45)),
            obj("Lock", rect(size=(380, 440)), image("menu/lock_level", raycast=False)),
        ]))
    content = obj("Content", rect(size=PANEL), scale=(0, 0, 0), children=[
        obj("Panel", rect(size=PANEL), image("menu/panel")),
        panel_header("Choose a level"),
        *cards,
        obj("BackButton", rect(anchor=(0, 1), size=(150, 150)), image("menu/btn_back"),
            button(MENU, "BackFromMapSelector"), position=CORNER, roomy=R_CORNER),
        obj("ShopButton", rect(anchor=(1, 1), size=(150, 150)), image("menu/btn_shop"),
            button(MENU, "Shop", 0), position=(-CORNER[0], CORNER[1]), roomy=R_CORNER_RIGHT),
    ])
    return obj("LevelSelector", rect(size=(1920, 1080)), active=False, children=[content])


def map_cell(j):
    col, row = j % 5, j // 5
    x = (col - 2) * 250
    # Two rows of a button over its record box, the lower box inside the
    # panel's frame and the upper button clear of the corner buttons.
    y = 145 - row * 295
    # Roomy: a little smaller and the upper row lower, so the board's button
    # above and the corner buttons keep their distance.
    tile = {"size": (R_TILE, R_TILE)}
    return obj(f"Map{j}", rect(size=(180, 180)), image("menu/map_button"), button(MENU, "MapSelect", j),
               position=(x, y), roomy={**tile, "at": (x, 133 if row == 0 else y)}, children=[
        obj("Number", rect(size=(180, 180)), text("", 72, color="#ffffffff", outline="#1d5a1dff"), roomy=tile),
        obj("Info", rect(anchor=(0.5, 0), size=(240, 110)), image("menu/map_info", raycast=False),
            position=(0, -64), children=[
            obj("Cup", rect(anchor=(0.5, 1), size=(56, 56)), image("menu/rec_cup_off", raycast=False),
                position=(-64, -34)),
            obj("Life", rect(anchor=(0.5, 1), size=(56, 56)), image("menu/rec_life_off", raycast=False),
                position=(0, -34)),
            obj("Carrot", rect(anchor=(0.5, 1), size=(56, 56)), image("menu/rec_carrot_off", raycast=False),
                position=(64, -34)),
            obj("Best", rect(anchor=(0.5, 0), size=(90, 44)), text("0", 30, color="#4a2a10ff"),
                position=(-70, 28)),
            # The best time of a finish, beside the best score.
            obj("Time", rect(anchor=(0.5, 0), size=(140, 44)), text("--:--.--", 26, color="#8a5a2aff"),
                position=(40, 28)),
        ]),
        obj("Lock", rect(size=(180, 180)), image("menu/lock_map", raycast=False), roomy=tile),
    ])


BOARD_TOP = 10
BOARD_AROUND = 7


def board_panel():
    """The online board over the map tiles: the top 10 on the left, the
    player's rank and neighbours on the right, the map and the controls
    filter above them."""
    sel = f"{C}/MapSelector"
    ink = "#4a2a10ff"

    def small_button(name, label, operation, x, width, argument=None, roomy_x=None, roomy_width=None):
        rw = max(roomy_width or width, 132)
        return obj(name, rect(size=(width, 120)), image("menu/button_wide"), button(sel, operation, argument),
                   position=(x, 226), roomy={"at": (x if roomy_x is None else roomy_x, 226), "size": (rw, 132)},
                   children=[
            obj("Label", rect(size=(width - 30, 64)), text(label, 30, color="#fff8e6ff", outline="#6b3d16ff"),
                roomy={"size": (rw - 30, 64)}),
        ])

    def rows(name, x, top, count):
        return [obj(f"{name}{k}", rect(size=(600, 44)), text("", 28, color=ink, align="left"),
                    position=(x, top - 43 * k)) for k in range(count)]

    def row_list(name, x, top, count, column):
        # One target over a whole column: a tap selects the row under it
        # (rows are too thin to be buttons of their own).
        return obj(name, rect(size=(600, 43 * count)), button(sel, "TapRows", column),
                   position=(x, top - 43 * (count - 1) / 2))

    return obj("Board", rect(size=PANEL), active=False, children=[
        obj("Panel", rect(size=PANEL), image("menu/panel")),
        # Behind the selected row, or the button the keys' focus rests on.
        obj("Focus", rect(size=(100, 100)), {"type": "UIImage", "color": "#fff08cbf", "raycastTarget": False}, active=False),
        panel_header("Online board"),
        obj("Close", rect(anchor=(0, 1), size=(150, 150)), image("menu/btn_back"), button(sel, "CloseBoard"),
            position=CORNER, roomy=R_CORNER),
        small_button("Previous", "<", "StepMap", -470, 120, -1, roomy_x=-440),
        obj("Map", rect(size=(500, 64)), text("", 34, color=ink), position=(-170, 226),
            roomy={"at": (-150, 226), "size": (400, 64)}),
        small_button("Next", ">", "StepMap", 130, 120, 1),
        small_button("Filter", "All controls", "NextControls", 440, 400, roomy_width=420),
        obj("TopTitle", rect(size=(600, 50)), text("Best times", 32, color="#8a5a2aff"), position=(-330, 136)),
        row_list("TopList", -330, 92, BOARD_TOP, 0),
        *rows("Top", -330, 92, BOARD_TOP),
        obj("Rank", rect(size=(600, 50)), text("", 32, color="#8a5a2aff"), position=(330, 136)),
        row_list("AroundList", 330, 92, BOARD_AROUND, 1),
        *rows("Around", 330, 92, BOARD_AROUND),
        # Roomy: lower, clear of the rows, its caption in two lines; the status line moves under the top ten.
        obj("Race", rect(size=(440, 120)), image("menu/button_wide"), button(sel, "RaceSelected"),
            position=(330, -255), roomy={"at": (330, -276), "size": (460, 132)}, children=[
            obj("Label", rect(size=(400, 64)), text("Race this ghost", 30, color="#fff8e6ff", outline="#6b3d16ff"),
                roomy={"size": (430, 120), "wrap": True}),
        ]),
        obj("Status", rect(size=(1200, 40)), text("", 28, color="#8a5a2aff"), position=(0, -335),
            roomy={"at": (-320, -344), "size": (620, 44)}),
    ])


def map_selector():
    b = f"{C}/MapSelector/Content/Board"
    board = {"type": "MapBoard", "openButton": f"{C}/MapSelector/Content/BoardButton", "panel": b,
             "mapLabel": f"{b}/Map", "filterLabel": f"{b}/Filter/Label", "rankLabel": f"{b}/Rank",
             "status": f"{b}/Status", "topRows": [f"{b}/Top{k}" for k in range(BOARD_TOP)],
             "aroundRows": [f"{b}/Around{k}" for k in range(BOARD_AROUND)],
             "closeButton": f"{b}/Close", "previousButton": f"{b}/Previous", "nextButton": f"{b}/Next",
             "filterButton": f"{b}/Filter", "raceButton": f"{b}/Race", "raceLabel": f"{b}/Race/Label",
             "focusFrame": f"{b}/Focus"}
    return obj("MapSelector", rect(size=(1920, 1080)), active=False,
               components_extra=[{"type": "ShowRecode",
                                  "bestTime": [f"{C}/MapSelector/Content/Map{j}/Info/Time" for j in range(MAPS)]},
                                 board],
               children=[
        obj("Content", rect(size=PANEL), children=[
            obj("Panel", rect(size=PANEL), image("menu/panel")),
            panel_header("Choose a map"),
            *[map_cell(j) for j in range(MAPS)],
            obj("BackButton", rect(anchor=(0, 1), size=(150, 150)), image("menu/btn_back"),
                button(MENU, "BackFromLevelSelector"), position=CORNER, roomy=R_CORNER),
            obj("ShopButton", rect(anchor=(1, 1), size=(150, 150)), image("menu/btn_shop"),
                button(MENU, "Shop", 1), position=(-CORNER[0], CORNER[1]), roomy=R_CORNER_RIGHT),
            # Shown with the online boards on.
            obj("BoardButton", rect(size=(200, 120)), image("menu/button_wide"),
                button(f"{C}/MapSelector", "OpenBoard"), active=False, position=(400, 302),
                roomy={"at": (360, 299), "size": (280, 128)}, children=[
                obj("Label", rect(size=(170, 64)), text("Board", 30, color="#fff8e6ff", outline="#6b3d16ff"),
                    roomy={"size": (250, 80)}),
            ]),
            board_panel(),
        ]),
    ])


def corner_widgets():
    # Along the bottom edge: the top of the screen is where the advertising
    # banner appears once a level is chosen.
    return [
        obj("CarrotTotal", rect(anchor=(0, 0), pivot=(0, 0), size=(340, 120)), image("menu/carrot_counter"),
            active=False, position=(30, 18), children=[
            obj("Count", rect(anchor=(1, 0.5), pivot=(1, 0.5), size=(220, 100)),
                text("0", 56, color="#4a2a10ff", align="center"), position=(-10, 0)),
        ]),
        obj("MusicButton", rect(anchor=(1, 0), pivot=(1, 0), size=(140, 140)), image("menu/btn_music_on"),
            button(MENU, "AudioOnOffButtonClick", 0), position=(-190, 8), roomy={"at": (-196, 8)}),
        obj("SoundButton", rect(anchor=(1, 0), pivot=(1, 0), size=(140, 140)), image("menu/btn_sound_on"),
            button(MENU, "AudioOnOffButtonClick", 1), position=(-30, 8)),
    ]


def menu_controller():
    sel = f"{C}/MapSelector/Content"
    return obj(MENU, components_extra=[{"type": "MenuBackKey"}, {
        "type": "Menu1",
        "backGround": "Background",
        "menu1": f"{C}/Title",
        "menu2": f"{C}/LevelSelector",
        "menu21": f"{C}/LevelSelector/Content",
        "menu3": f"{C}/MapSelector",
        "shop": f"{C}/Shop",
        "levelLock": [f"{C}/LevelSelector/Content/Level{i}/Lock" for i in range(LEVELS)],
        "mapLock": [f"{sel}/Map{j}/Lock" for j in range(MAPS)],
        "mapInfo": [f"{sel}/Map{j}/Info" for j in range(MAPS)],
        "mapNumber": [f"{sel}/Map{j}/Number" for j in range(MAPS)],
        "cupRecord": [f"{sel}/Map{j}/Info/Cup" for j in range(MAPS)],
        "lifeRecode": [f"{sel}/Map{j}/Info/Life" for j in range(MAPS)],
        "carrotCollectRecode": [f"{sel}/Map{j}/Info/Carrot" for j in range(MAPS)],
        "cupRecodeSpr": ["menu/rec_cup_off", "menu/rec_cup_on"],
        "lifeRecodeSpr": ["menu/rec_life_off", "menu/rec_life_on"],
        "carrotCollectRecodeSpr": ["menu/rec_carrot_off", "menu/rec_carrot_on"],
        "bestScore": [f"{sel}/Map{j}/Info/Best" for j in range(MAPS)],
        "musicBtn": f"{C}/MusicButton",
        "soundBtn": f"{C}/SoundButton",
        "musicSpr": ["menu/btn_music_on", "menu/btn_music_off"],
        "soundSpr": ["menu/btn_sound_on", "menu/btn_sound_off"],
        "totalCarrot": f"{C}/CarrotTotal/Count",
        "totalCarrotHave": f"{C}/CarrotTotal",
    }])


def main():
    objects = [
        camera(),
        audio_manager(),
        ads_handler(),
        # The tall background: its lower half is the title meadow, its upper
        # half the sky behind the selectors; the menu slides it between them.
        obj("Background", position=(0, 5.7, 90), children=[
            obj("Art", components_extra=[{"type": "SpriteRenderer", "sprite": "menu/bg_menu", "sortingOrder": -10},
                                         {"type": "CoverView"}]),
        ]),
        menu_controller(),
        obj(C, canvas(), children=[title_panel(), level_selector(), map_selector(), shop_kit.shop_panel(f"{C}/Shop", MENU, "BackFromShop", PANEL, CORNER),
                                    *corner_widgets()]),
        settings_kit.settings_panel(),
    ]
    write_scene(os.path.join(assets_dir(), "scenes", "Mainmenu.json"), objects)


if __name__ == "__main__":
    main()
