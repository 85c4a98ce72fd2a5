#!/usr/bin/env bash
# Rasterises the shop art: tools/art/shop/<name>.svg -> assets/sprites/shop/<name>.png,
# then draws docs/shop-art-sheet.png for review. Needs rsvg-convert (Debian
# librsvg2-bin) and, for the sheet, ImageMagick's montage.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
src="$root/tools/art/shop"
out="$root/assets/sprites/shop"
command -v rsvg-convert >/dev/null || { echo "build.sh: install librsvg2-bin" >&2; exit 1; }

# The scene lays the shop out by these sizes.
declare -A size=(
  [tab_on]=360x120 [tab_off]=360x120
  [tab_bunnies_on]=300x64 [tab_bunnies_off]=300x64
  [tab_powerups_on]=300x64 [tab_powerups_off]=300x64
  [skin_card]=240x300 [powerup_card]=290x380
  [btn_buy]=220x90 [btn_select]=220x90 [btn_selected]=220x90
  [label_select]=180x56 [label_selected]=180x56
  [pu_respawn]=150x150 [pu_flash]=150x150 [pu_magnet]=150x150 [pu_checkpoint]=150x150
)

mkdir -p "$out"
status=0
for name in "${!size[@]}"; do
  svg="$src/$name.svg"
  w="${size[$name]%x*}" h="${size[$name]#*x}"
  if [ ! -f "$svg" ]; then echo "build.sh: missing $svg" >&2; status=1; continue; fi
  grep -q "width=\"$w\" height=\"$h\"" "$svg" || { echo "build.sh: $svg is not ${w}x${h}" >&2; status=1; continue; }
  rsvg-convert --format=png --width="$w" --height="$h" "$svg" --output="$out/$name.png"
done
for svg in "$src"/*.svg; do
  name="$(basename "$svg" .svg)"
  [ -n "${size[$name]:-}" ] || { echo "build.sh: no size listed for $name.svg" >&2; status=1; }
done
[ "$status" -eq 0 ] || exit "$status"
echo "rendered ${#size[@]} shop sprites"

command -v montage >/dev/null || { echo "build.sh: no montage, sheet not drawn"; exit 0; }
files=()
for name in $(printf '%s\n' "${!size[@]}" | sort); do files+=("$out/$name.png"); done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
montage -font DejaVu-Sans -pointsize 16 -label '%t\n%wx%h' "${files[@]}" \
  -tile 6x -geometry '320x320>+14+14' -background '#a9cfe0' "$tmp/sheet.png"
im_convert="$(command -v /usr/bin/convert || command -v convert)"
"$im_convert" "$tmp/sheet.png" -strip -define png:exclude-chunks=date,time -colors 255 "PNG8:$root/docs/shop-art-sheet.png"
echo "contact sheet: docs/shop-art-sheet.png"
