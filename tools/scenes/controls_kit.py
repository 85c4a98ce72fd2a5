"""The on-screen run controls for the gameplay HUD canvas: controls() returns
the sprint button (bottom left, held: StartSprint on press, StopSprint on
release) and the jump button (bottom right, Jump on press) as scene_kit-style
objects. Both are hold buttons, so each thumb works on its own and a jump
fires when the thumb lands, not when it lifts.

Sizes are reference pixels of the 1080-high canvas: the art is 200 px across
(about 1.2 cm on a phone held sideways, slightly see-through, below the
ground line the camera keeps) inside a 380 px touch area that
reaches the screen corner, so a thumb that misses the art by a little still
counts. A small key cap beside each shows the keyboard key bound to it (D, A
by default), or the controller's button; with touch in hand it is gone.
"""

G = "gameplay/"
ART = 200      # the visible button; small enough to stay under the running line
TOUCH = 380    # the area that takes a thumb
MARGIN = 30    # from the screen edges to the art


def _hold(canvas, name, anchor, sign, sprite, action, press, release=""):
    # The touch area's centre sits so the art keeps MARGIN from both edges.
    cx = sign * (MARGIN + ART / 2)
    cy = MARGIN + ART / 2
    hold = {"type": "UIHoldButton", "target": "Bunny", "pressOperation": press}
    if release:
        hold["releaseOperation"] = release
    return {
        "name": name,
        "layer": "UI",
        "position": [cx, cy, 0],
        "components": [
            {"type": "UIRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": [0.5, 0.5],
             "size": [TOUCH, TOUCH]},
            # Invisible, but it takes the pointer.
            {"type": "UIImage", "color": "#ffffff00"},
            hold,
        ],
        "children": [
            {"name": "Art", "layer": "UI", "components": [
                {"type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
                 "size": [ART, ART]},
                {"type": "UIImage", "sprite": G + sprite, "color": "#ffffffd9", "raycastTarget": False}]},
            {"name": "Key", "layer": "UI", "position": [-sign * ART * 0.42, ART * 0.42, 0], "components": [
                {"type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
                 "size": [84, 84]},
                {"type": "UIImage", "sprite": G + "key_cap", "raycastTarget": False}],
             # The key bound to the action, as the player bound it.
             "children": [{"name": "Legend", "layer": "UI", "position": [0, 4, 0], "components": [
                 {"type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
                  "size": [72, 58]},
                 {"type": "UIText", "text": "", "fontSize": 42, "color": "#3a3a3aff"},
                 {"type": "KeyHint", "label": ".", "text": "{" + action + "}", "capSize": 42,
                  "cap": f"{canvas}/{name}/Key"}]}]},
        ],
    }


def controls(canvas="Canvas"):
    return [
        _hold(canvas, "SprintButton", (0, 0), 1, "btn_sprint", "Sprint", "StartSprint", "StopSprint"),
        _hold(canvas, "JumpButton", (1, 0), -1, "btn_jump", "Jump", "Jump"),
    ]
