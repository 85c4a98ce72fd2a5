"""The shop panel, shared by the main menu and the gameplay scene (where it
opens over a paused run): skins to buy and wear, power-ups to buy."""
from scene_kit import button, image, obj, panel_header, rect, text

SKINS = 5
BUNNY_PRICES = [0, 1000, 2000, 3000, 4000]
POWER_UPS = [  # (icon, name, what it does, price), in the shop's power-up index order
    ("shop/pu_respawn", "Respawn", "Continue a lost run", 600),
    ("shop/pu_flash", "Flash", "Flash for 10 s", 200),
    ("shop/pu_magnet", "Magnet", "Pull carrots for 10 s", 100),
    ("shop/pu_checkpoint", "Check point", "Skip to the next flag", 300),
]
TABS = ["bunnies", "powerups"]


def price_tag(amount):
    return obj("Price", rect(size=(200, 70)), position=(0, 5), children=[
        obj("Carrot", rect(size=(56, 56)), image("menu/rec_carrot_on", raycast=False), position=(-62, 0)),
        obj("Amount", rect(size=(130, 70)), text(str(amount), 36, color="#ffffffff", outline="#8f4210ff"),
            position=(22, 0)),
    ])


# The roomy layout (phones, larger text; plat::Roomy) keeps every tap target
# 26 px or more from the next (8 CSS px on a phone held sideways).
R_GAP = 26


def skin_entry(shop, n):
    x = (n - 2) * 262
    # The button is the whole entry's action; the price tag and the status label
    # sit on it, one of them at a time once the skin is owned.
    return obj(f"Skin{n}", rect(size=(240, 400)), button(shop, "BuyBunny", n), position=(x, -40),
               roomy={"at": ((n - 2) * (240 + R_GAP), -40)}, children=[
        obj("Card", rect(size=(240, 300)), image("shop/skin_card"), position=(0, 50), children=[
            obj("Portrait", rect(size=(210, 210)), image(f"bunny/portrait{n}"), position=(0, 30)),
        ]),
        obj("BuyButton", rect(size=(220, 90)), image("shop/btn_buy"), position=(0, -155), children=[
            price_tag(BUNNY_PRICES[n]),
            obj("Status", rect(size=(180, 56)), image("shop/label_select", raycast=False), active=False,
                position=(0, 5)),
        ]),
    ])


# The roomy layout sets the power-up cards two by two, each on its side:
# the icon and count on the left, the name, what it does (in two lines if it
# must) and the price on the right.
R_CARD = (640, 230)


def power_up_entry(shop, i):
    icon, name, what, cost = POWER_UPS[i]
    x = (i - 1.5) * 316
    # Under the tabs, above the frame's lower edge (the container's centre is 90 below the panel's).
    rx, ry = ((i % 2) - 0.5) * (R_CARD[0] + R_GAP), (0.5 - i // 2) * (R_CARD[1] + R_GAP) - 13
    return obj(f"PowerUp{i}", rect(size=(290, 380)), image("shop/powerup_card"),
               button(shop, "BuyPowerups", i), position=(x, 30), roomy={"at": (rx, ry), "size": R_CARD}, children=[
        obj("Icon", rect(size=(150, 150)), image(icon, raycast=False), position=(0, 95), roomy={"at": (-225, 20)}),
        obj("Name", rect(size=(270, 50)), text(name, 36, color="#4a2a10ff"), position=(0, -12),
            roomy={"at": (90, 78), "size": (420, 60)}),
        obj("What", rect(size=(270, 40)), text(what, 22, color="#6b4a2aff"), position=(0, -58),
            roomy={"at": (90, 12), "size": (420, 84), "wrap": True}),
        obj("Count", rect(size=(200, 56)), text("x0", 44, color="#1d5a91ff"), position=(0, -120),
            roomy={"at": (-225, -80), "size": (160, 56)}),
        obj("BuyButton", rect(size=(220, 90)), image("shop/btn_buy"), position=(0, -245), children=[price_tag(cost)],
            roomy={"at": (90, -65)}),
    ])


def shop_panel(shop, back_target, back_op, panel, corner, extra=()):
    """The shop at the object path `shop`; its back button calls `back_op` on
    `back_target`. `extra`: more children of the panel's content."""
    tabs = []
    for i, t in enumerate(TABS):
        on = i == 0  # the bunnies show first
        tabs.append(obj(f"Tab{i}", rect(size=(360, 120)), image("shop/tab_on" if on else "shop/tab_off"),
                        button(shop, "SelectBtn", i), position=((i - 0.5) * 380, 232),
                        roomy={"at": ((i - 0.5) * (360 + R_GAP), 232), "size": (360, 132)}, children=[
            obj("Label", rect(size=(300, 64)), image(f"shop/tab_{t}_{'on' if on else 'off'}", raycast=False),
                position=(0, -4)),
        ]))
    return obj("Shop", rect(size=(1920, 1080)), active=False, components_extra=[shop_controller(shop, extra)], children=[
        obj("Content", rect(size=panel), children=[
            obj("Panel", rect(size=panel), image("menu/panel")),
            panel_header("Shop"),
            *tabs,
            obj("Bunnies", rect(size=(1360, 560)), position=(0, -55),
                children=[skin_entry(shop, n) for n in range(SKINS)]),
            obj("PowerUps", rect(size=(1360, 560)), position=(0, -90), active=False,
                children=[power_up_entry(shop, i) for i in range(len(POWER_UPS))]),
            obj("BackButton", rect(anchor=(0, 1), size=(150, 150)), image("menu/btn_back"),
                button(back_target, back_op), position=corner),
            *extra,
        ]),
    ])


def shop_controller(shop, extra):
    content = f"{shop}/Content"
    skins = f"{content}/Bunnies"
    return {
        "type": "Shop",
        "isButtonZoom": False,
        "optionBtn": [f"{content}/Tab{i}" for i in range(len(TABS))],
        "optionText": [f"{content}/Tab{i}/Label" for i in range(len(TABS))],
        "buyBtn": [f"{skins}/Skin{n}/BuyButton" for n in range(SKINS)],
        "price": [f"{skins}/Skin{n}/BuyButton/Price" for n in range(SKINS)],
        "selectStatus": [f"{skins}/Skin{n}/BuyButton/Status" for n in range(SKINS)],
        "selected": "shop/btn_selected",
        "select": "shop/btn_select",
        "selectText": "shop/label_select",
        "selectedText": "shop/label_selected",
        "whiteImg": "shop/tab_on",
        "greyImg": "shop/tab_off",
        "whiteText": [f"shop/tab_{t}_on" for t in TABS],
        "greyText": [f"shop/tab_{t}_off" for t in TABS],
        "shopPanel": [f"{content}/Bunnies", f"{content}/PowerUps"],
        "powerUpCount": [f"{content}/PowerUps/PowerUp{i}/Count" for i in range(len(POWER_UPS))],
        "powerUpPriceTag": [f"{content}/PowerUps/PowerUp{i}/BuyButton/Price" for i in range(len(POWER_UPS))],
        **({"carrotTotal": f"{content}/CarrotTotal/Count"} if any(e["name"] == "CarrotTotal" for e in extra) else {}),
    }


