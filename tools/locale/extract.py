#!/usr/bin/env python3
"""Writes assets/locale/messages.pot, the template of every text a player
reads: the UI texts of the scene files (those with a letter in them) and the
texts the game's code marks with plat::N_("...") or plat::Tr("..."), in the
order they are first met. --check compares instead of writing (exit 1 when
the committed template is not what the sources make).

A catalog assets/locale/<code>.po holds the same messages with their
translations; tests/platform/text checks that each is complete."""
import glob
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
POT = os.path.join(ROOT, "assets", "locale", "messages.pot")
CODE_MARK = re.compile(r'\b(?:N_|Tr)\("((?:[^"\\]|\\.)*)"\)')


def scene_texts():
    found = []
    for path in sorted(glob.glob(os.path.join(ROOT, "assets", "scenes", "*.json"))):
        rel = os.path.relpath(path, ROOT)

        def walk(o):
            for c in o.get("components", []):
                # A key hint's template ("press {Sprint} to sprint") is translated with its placeholders.
                texts = [c.get("text")] if c.get("type") in ("UIText", "KeyHint") else []
                if c.get("type") == "KeyHint":
                    texts.append(c.get("touchText"))  # the same hint with touch in hand
                for t in texts:
                    if isinstance(t, str) and re.search(r"[A-Za-z]{2}", re.sub(r"\{\w+\}", "", t)):
                        found.append((t, rel))
            for ch in o.get("children", []):
                walk(ch)

        for o in json.load(open(path, encoding="utf-8"))["objects"]:
            walk(o)
    return found


def code_texts():
    found = []
    for path in sorted(glob.glob(os.path.join(ROOT, "game", "**", "*.cpp"), recursive=True)):
        rel = os.path.relpath(path, ROOT)
        for m in CODE_MARK.finditer(open(path, encoding="utf-8").read()):
            found.append((m.group(1).encode().decode("unicode_escape").encode("latin-1").decode("utf-8"), rel))
    return found


def quote(s):
    body = s.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    if "\n" not in body:
        return f'"{body}"'
    parts = body.split("\n")
    lines = [p + "\\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
    return '""\n' + "\n".join(f'"{p}"' for p in lines)


def template():
    seen, order = {}, []
    for text, where in scene_texts() + code_texts():
        if text not in seen:
            seen[text] = []
            order.append(text)
        if where not in seen[text]:
            seen[text].append(where)
    out = ['# Meadow Dash: every text a player reads. Made by tools/locale/extract.py; do not edit.',
           'msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', '']
    for text in order:
        out.append("#: " + " ".join(seen[text]))
        out.append("msgid " + quote(text))
        out.append('msgstr ""')
        out.append("")
    return "\n".join(out)


def main():
    made = template()
    if "--check" in sys.argv:
        have = open(POT, encoding="utf-8").read() if os.path.exists(POT) else ""
        if have != made:
            print("assets/locale/messages.pot is not what tools/locale/extract.py makes; run it")
            return 1
        print("messages.pot matches its sources")
        return 0
    with open(POT, "w", encoding="utf-8") as f:
        f.write(made)
    return 0


if __name__ == "__main__":
    sys.exit(main())
