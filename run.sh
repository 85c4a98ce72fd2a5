#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds a release build and starts the game.
# Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target meadowdash
exec ./build/meadowdash "$@"
