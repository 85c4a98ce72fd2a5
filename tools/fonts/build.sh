#!/usr/bin/env bash
# Draws every glyph font under assets/fonts ahead of time: builds md_glyphs and
# runs it on each <name>.glyphs.json, which gains its atlas <name>.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" --target md_glyphs >/dev/null
for f in "$root"/assets/fonts/*.glyphs.json; do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/tools/fonts/md_glyphs" "$f"
done
