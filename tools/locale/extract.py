#!/usr/bin/env python3
"""Writes assets/locale/messages.pot, the template of every text a player
reads: the UI texts of the scene files (those with a letter in them), the
texts the game's and the engine's code marks with N_("...") or Tr("..."), and
the web page's own words (T('...') in web/shell.html, N_('...') in
web/pre.js), in the order they are first met. --check compares instead of writing (exit 1 when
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
PAGE_MARK = re.compile(r"\b(?:T|N_)\('((?:[^'\\]|\\.)*)'")
PAGE_FILES = ("web/shell.html", "web/pre.js")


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


def c_string(body):
    """A C++ string literal's body as the program sees it (UTF-8 source)."""
    names = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}
    return re.sub(r'\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|.)',
                  lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] in "uU" and len(m.group(1)) > 1
                  else names.get(m.group(1), m.group(1)), body)


def code_texts():
    found = []
    paths = []
    for top in ("game", "platform"):
        for ext in ("*.cpp", "*.h"):
            paths += glob.glob(os.path.join(ROOT, top, "**", ext), recursive=True)
    for path in sorted(paths):
        if "/platform/text/" in path or "/platform/core/Words.h" in path:
            continue  # the marks' own definitions
        rel = os.path.relpath(path, ROOT)
        for m in CODE_MARK.finditer(open(path, encoding="utf-8").read()):
            found.append((c_string(m.group(1)), rel))
    return found


def page_texts():
    found = []
    for rel in PAGE_FILES:
        text = open(os.path.join(ROOT, rel), encoding="utf-8").read()
        for m in PAGE_MARK.finditer(text):
            found.append((re.sub(r"\\(.)", r"\1", m.group(1)), rel))
    return found


def read_po(path):
    """The messages of a .po file: {msgid: msgstr} (the header left out)."""
    out, key, cur = {}, None, None
    parts = {"msgid": "", "msgstr": ""}

    def unq(t):
        return json.loads(t)

    def close():
        if parts["msgid"]:
            out[parts["msgid"]] = parts["msgstr"]

    for line in open(path, encoding="utf-8-sig"):
        line = line.strip()
        if line.startswith("msgid "):
            close()
            parts = {"msgid": unq(line[6:]), "msgstr": ""}
            cur = "msgid"
        elif line.startswith("msgstr "):
            parts["msgstr"] = unq(line[7:])
            cur = "msgstr"
        elif line.startswith('"') and cur:
            parts[cur] += unq(line)
        elif not line:
            cur = None
    close()
    return out


def page_words():
    """{language: {English: translation}} of the page's own words, every catalog."""
    ids = {t for t, _ in page_texts()}
    words = {}
    for path in sorted(glob.glob(os.path.join(ROOT, "assets", "locale", "*.po"))):
        code = os.path.splitext(os.path.basename(path))[0]
        words[code] = {k: v for k, v in read_po(path).items() if k in ids and v}
    return words


def quote(s):
    body = s.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    if "\n" not in body:
        return f'"{body}"'
    parts = body.split("\n")
    lines = [p + "\\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
    return '""\n' + "\n".join(f'"{p}"' for p in lines)


def template():
    seen, order = {}, []
    for text, where in scene_texts() + code_texts() + page_texts():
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
