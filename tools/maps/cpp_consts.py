"""Reads the named constants of the game's small headers (game/data/Tags.h,
game/play/RunTuning.h), so the map tools use the game's own names and
numbers instead of copies."""
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TAGS_H = os.path.join(ROOT, "game", "data", "Tags.h")
RUN_TUNING_H = os.path.join(ROOT, "game", "play", "RunTuning.h")


def _namespaces(text):
    return re.findall(r"namespace (\w+) \{(.*?)\}  // namespace", text, re.S)


def strings(path):
    """{namespace: {kName: "value"}} of the header's string constants."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return {ns: dict(re.findall(r'constexpr const char\* (k\w+) = "([^"]*)"', body)) for ns, body in _namespaces(text)}


def floats(path):
    """{kName: value} of the header's float constants."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = re.findall(r"constexpr float (k\w+) = (-?[0-9.]+)f?;", text)
    if not found:
        raise SystemExit(f"{path}: no float constants found")
    values = {k: float(v) for k, v in found}
    # Jump strengths, {bridgeRadius, velocity}: "kKeyboardJump.velocity".
    for k, radius, velocity in re.findall(
            r"constexpr JumpStrength (k\w+)\{(-?[0-9.]+)f?, (-?[0-9.]+)f?\};", text):
        values[k + ".bridgeRadius"] = float(radius)
        values[k + ".velocity"] = float(velocity)
    return values
