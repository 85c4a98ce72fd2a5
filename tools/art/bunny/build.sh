#!/usr/bin/env bash
# Rasterises the bunny: writes the SVG sources (make_svgs.py), renders each to
# assets/sprites/bunny/<name>.png at its own size, writes the pivot of every
# body part as <name>.sprite.json, and redraws docs/bunny-sheet.png for review.
# Needs python3 and rsvg-convert (Debian librsvg2-bin); ImageMagick for the sheet.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
src="$root/tools/art/bunny"
out="$root/assets/sprites/bunny"
command -v rsvg-convert >/dev/null || { apt-get update -qq && apt-get install -y -qq librsvg2-bin >/dev/null; }
python3 "$src/make_svgs.py"
mkdir -p "$out"
for svg in "$src"/*.svg; do
  name="$(basename "$svg" .svg)"
  rsvg-convert --format=png "$svg" --output="$out/$name.png"
done
python3 - "$src/pivots.json" "$out" <<'PY'
import json, os, sys
pivots = json.load(open(sys.argv[1]))
for name, pv in pivots.items():
    with open(os.path.join(sys.argv[2], name + ".sprite.json"), "w") as f:
        json.dump({"pivot": pv}, f)
        f.write("\n")
PY
echo "rendered $(ls "$src"/*.svg | wc -l) bunny sprites"
im_convert="$(command -v /usr/bin/convert || true)"
if [ -n "$im_convert" ] && command -v montage >/dev/null; then
  tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
  montage -font DejaVu-Sans -pointsize 14 -label '%t' "$out"/portrait*.png \
    -tile 5x -geometry '200x200+8+8' -background '#a9cfe0' "$tmp/sheet.png"
  "$im_convert" "$tmp/sheet.png" -strip -colors 255 "PNG8:$root/docs/bunny-portraits.png"
  echo "sheet: docs/bunny-portraits.png"
fi
