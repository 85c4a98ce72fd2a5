#!/usr/bin/env bash
# Rasterises the menu art: tools/art/menu/<name>.svg -> assets/sprites/menu/<name>.png,
# tools/art/icon.svg -> assets/sprites/icon.png, then redraws the contact sheet
# docs/art-sheet.png. Run from anywhere; needs rsvg-convert (installed when missing)
# and ImageMagick's montage for the sheet (skipped with a note when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
src="$root/tools/art/menu"
out="$root/assets/sprites/menu"

need_pkg() { # command package
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "build.sh: '$1' is missing; install the Debian package '$2'" >&2
    return 1
  fi
  if [ -z "${apt_updated:-}" ]; then apt-get update -qq; apt_updated=1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$2" >/dev/null
}
need_pkg rsvg-convert librsvg2-bin

# The pixel size of every sprite. The game places them by these sizes, so a sprite
# whose SVG is missing here (or the other way round) stops the build.
declare -A size=(
  [bg_menu]=1920x2312
  [title_logo]=1100x360
  [btn_play]=300x300
  [btn_back]=150x150
  [btn_shop]=150x150
  [btn_music_on]=140x140   [btn_music_off]=140x140
  [btn_sound_on]=140x140   [btn_sound_off]=140x140
  [panel]=1560x860
  [level_0]=380x440 [level_1]=380x440 [level_2]=380x440
  [lock_level]=380x440
  [map_button]=180x180
  [lock_map]=180x180
  [map_info]=240x110
  [rec_cup_off]=56x56    [rec_cup_on]=56x56
  [rec_life_off]=56x56   [rec_life_on]=56x56
  [rec_carrot_off]=56x56 [rec_carrot_on]=56x56
  [carrot_counter]=340x120
  [button_wide]=360x130
)

render() { # svg png WxH
  local w="${3%x*}" h="${3#*x}"
  # The SVG's own size must match, otherwise rsvg would stretch the drawing.
  if ! grep -q "width=\"$w\" height=\"$h\"" "$1"; then
    echo "build.sh: $1 does not declare width=\"$w\" height=\"$h\"" >&2
    return 1
  fi
  rsvg-convert --format=png --width="$w" --height="$h" "$1" --output="$2"
}

mkdir -p "$out"
status=0
for svg in "$src"/*.svg; do
  name="$(basename "$svg" .svg)"
  if [ -z "${size[$name]:-}" ]; then
    echo "build.sh: no size listed for $name.svg" >&2; status=1; continue
  fi
  render "$svg" "$out/$name.png" "${size[$name]}" || status=1
done
for name in "${!size[@]}"; do
  [ -f "$src/$name.svg" ] || { echo "build.sh: missing $src/$name.svg" >&2; status=1; }
done
render "$root/tools/art/icon.svg" "$root/assets/sprites/icon.png" 256x256 || status=1
[ "$status" -eq 0 ] || exit "$status"
echo "rendered $(( ${#size[@]} + 1 )) sprites"

# Contact sheet for review: every menu sprite (large ones shrunk) on a sky-tinted backdrop,
# so white, cream and translucent pieces stay visible.
if ! command -v montage >/dev/null 2>&1; then
  need_pkg montage imagemagick || { echo "build.sh: no montage, contact sheet not redrawn"; exit 0; }
fi
mkdir -p "$root/docs"
order=(bg_menu title_logo panel btn_play btn_back btn_shop
       btn_music_on btn_music_off btn_sound_on btn_sound_off
       level_0 level_1 level_2 lock_level map_button lock_map map_info
       carrot_counter button_wide
       rec_cup_off rec_cup_on rec_life_off rec_life_on rec_carrot_off rec_carrot_on)
files=()
for name in "${order[@]}"; do files+=("$out/$name.png"); done
files+=("$root/assets/sprites/icon.png")
# The overlays as the game shows them, drawn over what they cover.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
composite "$out/lock_level.png" "$out/level_2.png" "$tmp/level_2 locked.png"
composite "$out/lock_map.png" "$out/map_button.png" "$tmp/map_button locked.png"
files+=("$tmp/level_2 locked.png" "$tmp/map_button locked.png")
# A 255-colour sheet is plenty for review and a quarter of the size.
montage -font DejaVu-Sans -pointsize 16 -label '%t\n%wx%h' "${files[@]}" \
  -tile 6x -geometry '320x320>+14+14' -background '#a9cfe0' "$tmp/sheet.png"
# ImageMagick's own convert (a different one may shadow it on PATH).
im_convert="$(command -v /usr/bin/convert || command -v convert)"
"$im_convert" "$tmp/sheet.png" -strip -define png:exclude-chunks=date,time -colors 255 "PNG8:$root/docs/art-sheet.png"
echo "contact sheet: docs/art-sheet.png"
