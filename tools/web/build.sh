#!/usr/bin/env bash
# Builds the game as a web page into build-web/site: the libraries first (once,
# see build-deps.sh), then the engine and game sources with emscripten.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Debian's emscripten needs Debian's acorn for its optimiser.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
./tools/web/build-deps.sh
PREFIX="${MD_WEB_CACHE:-$HOME/.cache/meadowdash-web}/prefix"
echo "== the game for the web"
emcmake cmake -S web -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DMD_WEB_PREFIX="$PREFIX" >/dev/null
cmake --build build-web -j"${MD_WEB_JOBS:-$(nproc)}"
