#!/usr/bin/env bash
# Load test of meadowdash-server on loopback, bounded in time: a private
# PostgreSQL cluster in a temporary folder, the server (--role all), then
# md_server_load's clients mixing board reads and run submissions of a
# two-minute run of map 29 (level 2, map 9), and the CPU cost of verifying it.
#
#   bench/server/load.sh [BUILD_DIR] [md_server_load options...]
#   e.g. bench/server/load.sh build --clients 200 --seconds 60 --reads-per-second 2000
#
# MD_SERVER_WORKERS verifier threads (default 2, a 2-core machine's worth);
# MD_SERVER_VERIFIER warm (default) or cold (a game started per replay);
# MD_SERVER_READ_RATE reads a second per address (default 0: no limit; every
# client here is 127.0.0.1, so a limit makes every read take that one
# address's row of the shared limits: the worst case).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
shift || true
for b in meadowdash meadowdash-server md_server_load; do
  [ -x "$build/$b" ] || { echo "load.sh: build $build/$b first (cmake --build $build)" >&2; exit 1; }
done
tmp="$(mktemp -d)"
chmod 711 "$tmp"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  ./tools/server/pg_cluster.sh stop "$tmp/pg" || true
  rm -rf "$tmp"
}
trap cleanup EXIT

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
rec="$tmp/map29.input"
"$build/meadowdash" --headless --seed 2 --record "$rec" --autoplay 2 9 --pilot human --timing-ms 10 >/dev/null 2>&1
line="$("$build/meadowdash" --headless --replay "$rec" --verify 2 9 2>/dev/null)"
echo "run: $line"
field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$line"; }
version="$(sha256sum assets/resources/29.object.json | cut -d' ' -f1)"

url="$(./tools/server/pg_cluster.sh start "$tmp/pg" meadowdash trust)"
mkdir -p "$tmp/work" && chmod 1777 "$tmp/work"
port=18480
"$build/meadowdash-server" --db "$url" --port "$port" --work-dir "$tmp/work" --workers "${MD_SERVER_WORKERS:-2}" \
  --verifier "${MD_SERVER_VERIFIER:-warm}" \
  --threads 300 --read-rate "${MD_SERVER_READ_RATE:-0}" --read-burst 1000000 --write-rate 0 --signup-rate 0 >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  curl -sf "http://127.0.0.1:$port/v1/health" >/dev/null 2>&1 && break
  sleep 0.1
done

"$build/md_server_load" --port "$port" --recording "$rec" --level 2 --map 9 --time-ms "$(field time_ms)" \
  --carrots "$(field carrots)" --cups "$(field cups)" --version "$version" --game "$build/meadowdash" \
  --assets assets "$@"
verified="$(grep -c ' verified (' "$tmp/server.log" || true)"
cpu="$(sed -n 's/.* verified (\([0-9]*\) us of CPU.*/\1/p' "$tmp/server.log" | sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]/1000}')"
echo "verified during the test: $verified runs, median ${cpu:-0} ms of CPU each (the verifier's own measure)"
