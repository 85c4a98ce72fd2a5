#!/usr/bin/env python3
"""Writes assets/scenes/Gameplay.json: for now a placeholder that holds the
camera, the audio service and a note; the run itself comes later."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from scene_kit import audio_manager, camera, canvas, obj, rect, text, write_scene  # noqa: E402

objects = [
    camera("#7cc4ec"),
    audio_manager(),
    obj("Canvas", canvas(), children=[
        obj("Note", rect(size=(1400, 200)), text("The meadow is being mowed... come back soon!", 56,
                                                  color="#ffffffff", outline="#2f4a1cff")),
    ]),
]
write_scene(os.path.join(os.path.dirname(os.path.dirname(HERE)), "assets", "scenes", "Gameplay.json"), objects)
