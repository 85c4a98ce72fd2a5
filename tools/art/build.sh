#!/usr/bin/env bash
# Rasterises the menu art: tools/art/menu/<name>.svg -> assets/sprites/menu/<name>.png,
# the gameplay art: tools/art/gameplay/<name>.svg -> assets/sprites/gameplay/<name>.png,
# tools/art/icon.svg -> assets/sprites/icon.png (and, with icon_maskable.svg, the page's
# icons in web/icons/), then redraws the contact sheets
# docs/art-sheet.png and docs/art-sheet-gameplay.png. Run from anywhere; needs rsvg-convert (installed when missing)
# and ImageMagick's montage for the sheet (skipped with a note when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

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

# The gameplay HUD, panels, run buttons and the three level backgrounds.
declare -A gsize=(
  [banner_lose]=1100x300  [banner_win]=1100x300  [bg_level0]=2400x1350  [bg_level1]=2400x1350  [bg_level2]=2400x1350
  [btn_close]=120x120  [btn_flash]=140x140  [btn_help]=170x170  [btn_jump]=250x250  [btn_magnet]=140x140
  [btn_menu]=170x170  [btn_next]=170x170  [btn_pause]=150x150  [btn_respawn]=170x170  [btn_resume]=170x170
  [btn_retry]=170x170  [btn_settings]=150x150  [btn_skip]=140x140  [btn_sprint]=250x250  [bunny_marker]=96x96
  [caption_go]=560x320  [caption_ready]=800x280  [count_badge]=70x70  [cup_off]=96x96  [cup_on]=96x96
  [flag_marker]=80x120  [hud_cups]=470x130  [hud_lives]=210x110  [hud_status]=560x130  [icon_carrot]=96x96
  [icon_heart]=90x90  [key_a]=130x130  [key_d]=130x130  [key_cap]=130x130  [meter_fill]=230x44  [meter_track]=230x44
  [panel_finish]=1100x820  [panel_help]=1500x880  [panel_pause]=900x760  [rec_best_off]=120x120  [rec_best_on]=120x120
  [rec_cup_off]=120x120  [rec_cup_on]=120x120  [rec_life_off]=120x120  [rec_life_on]=120x120  [options_plate]=190x520  [bunny_sad]=240x240  [road_bar]=600x48
  [flag_marker_on]=80x120
  [bunny_marker1]=96x96  [bunny_marker2]=96x96  [bunny_marker3]=96x96  [bunny_marker4]=96x96
  [bunny_sad1]=240x240  [bunny_sad2]=240x240  [bunny_sad3]=240x240  [bunny_sad4]=240x240
  [road_end]=80x80  [road_start]=80x80
  [hazard_stripes]=64x64  [hazard_solid]=8x8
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

render_set() { # srcdir outdir size-array-name
  local src="$1" out="$2" name
  local -n sizes="$3"
  mkdir -p "$out"
  for svg in "$src"/*.svg; do
    name="$(basename "$svg" .svg)"
    if [ -z "${sizes[$name]:-}" ]; then
      echo "build.sh: no size listed for $svg" >&2; status=1; continue
    fi
    render "$svg" "$out/$name.png" "${sizes[$name]}" || status=1
  done
  for name in "${!sizes[@]}"; do
    [ -f "$src/$name.svg" ] || { echo "build.sh: missing $src/$name.svg" >&2; status=1; }
  done
}

status=0
src="$root/tools/art/menu"
out="$root/assets/sprites/menu"
gout="$root/assets/sprites/gameplay"
render_set "$src" "$out" size
# The worn skin's faces for the HUD come from the drawn ones.
python3 "$root/tools/art/gameplay/make_skin_faces.py"
render_set "$root/tools/art/gameplay" "$gout" gsize
render "$root/tools/art/icon.svg" "$root/assets/sprites/icon.png" 256x256 || status=1
# The page's home-screen icons (web/icons/): the head alone, and the
# maskable one on its meadow for launchers that crop (also the opaque
# apple-touch icon).
mkdir -p "$root/web/icons"
for px in 192 512; do
  rsvg-convert --format=png --width=$px --height=$px "$root/tools/art/icon.svg" --output="$root/web/icons/icon-$px.png"
  rsvg-convert --format=png --width=$px --height=$px "$root/tools/art/icon_maskable.svg" \
    --output="$root/web/icons/icon-maskable-$px.png"
done
rsvg-convert --format=png --width=180 --height=180 "$root/tools/art/icon_maskable.svg" \
  --output="$root/web/icons/apple-touch-icon.png"
# A browser fetches one of them with the page: made light as the page's sprites are.
if command -v pngquant >/dev/null 2>&1; then
  pngquant --quality=70-95 --speed=1 --strip --force --ext .png "$root"/web/icons/*.png || true
fi
[ "$status" -eq 0 ] || exit "$status"
echo "rendered $(( ${#size[@]} + ${#gsize[@]} + 1 )) sprites"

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

# The gameplay sheet: backgrounds first, then the HUD, panels and buttons in name order.
gfiles=("$gout"/bg_level*.png)
for name in $(printf '%s\n' "${!gsize[@]}" | grep -v '^bg_level' | sort); do gfiles+=("$gout/$name.png"); done
montage -font DejaVu-Sans -pointsize 16 -label '%t\n%wx%h' "${gfiles[@]}" \
  -tile 8x -geometry '240x240>+12+12' -background '#a9cfe0' "$tmp/gsheet.png"
"$im_convert" "$tmp/gsheet.png" -strip -define png:exclude-chunks=date,time -colors 255 "PNG8:$root/docs/art-sheet-gameplay.png"
echo "contact sheet: docs/art-sheet-gameplay.png"
