#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds a release build and starts the game.
# Extra arguments go to the game (try --help).
# --web builds the web page instead and serves it on http://127.0.0.1:8000/
# (--web PORT for another port).
# --server starts the online boards' server on http://127.0.0.1:8080/ with a
# private PostgreSQL cluster of its own (tools/server/run_server.sh; --db URL
# uses an existing database instead; docs/online.md).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
if [ "${1:-}" = "--server" ]; then
  shift
  exec ./tools/server/run_server.sh "$@"
fi
if [ "${1:-}" = "--web" ]; then
  ./tools/web/build.sh
  port="${2:-8000}"
  echo "Meadow Dash is served on http://127.0.0.1:$port/ (Ctrl-C stops it)"
  exec python3 tools/web/serve.py build-web/site "$port"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target meadowdash
exec ./build/meadowdash "$@"
