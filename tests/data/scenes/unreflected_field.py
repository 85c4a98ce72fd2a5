"""A scene builder that writes a field its class does not reflect (a misspelt
Shop.isButtonZoom) inside a child object: write_scene must stop and name it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "scenes"))
from scene_kit import assets_dir, obj, write_scene  # noqa: E402

write_scene(os.path.join(assets_dir(), "scenes", "Bad.json"),
            [obj("Canvas", children=[obj("Shop", components_extra=[{"type": "Shop", "isButtonZum": False}])])])
