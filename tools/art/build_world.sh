#!/usr/bin/env bash
# Rasterises the world art at its own declared size (108 px per world unit):
# tools/art/props/<name>.svg -> assets/sprites/props/<name>.png and
# tools/art/levels/<name>.svg -> assets/sprites/levels/<name>.png.
# The level SVGs come from tools/art/levels/make_level_svgs.py (three palettes),
# which runs first. Needs rsvg-convert (Debian librsvg2-bin).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
command -v rsvg-convert >/dev/null || { echo "build_world.sh: install librsvg2-bin" >&2; exit 1; }
python3 "$root/tools/art/levels/make_level_svgs.py"
python3 "$root/tools/art/props/make_checkpoint_parts.py"
count=0
for kind in props levels; do
  mkdir -p "$root/assets/sprites/$kind"
  rm -f "$root/assets/sprites/$kind"/*.png
  for svg in "$root/tools/art/$kind"/*.svg; do
    rsvg-convert --format=png "$svg" --output="$root/assets/sprites/$kind/$(basename "$svg" .svg).png"
    count=$((count + 1))
  done
done
echo "rendered $count world sprites"

# Contact sheet for review, on a sky-tinted backdrop (skipped without ImageMagick).
if command -v montage >/dev/null 2>&1; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  montage -font DejaVu-Sans -pointsize 14 -label '%t\n%wx%h' "$root"/assets/sprites/props/*.png \
    "$root"/assets/sprites/levels/*.png -tile 8x -geometry '220x220>+10+10' -background '#a9cfe0' "$tmp/sheet.png"
  im_convert="$(command -v /usr/bin/convert || command -v convert)"
  "$im_convert" "$tmp/sheet.png" -strip -define png:exclude-chunks=date,time -colors 255 "PNG8:$root/docs/world-art-sheet.png"
  echo "contact sheet: docs/world-art-sheet.png"
fi
