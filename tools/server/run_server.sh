#!/usr/bin/env bash
# Builds and starts meadowdash-server on 127.0.0.1:8080 (./run.sh --server).
#
#   run_server.sh [--db URL] [server options...]
#
# Without --db it keeps a private PostgreSQL cluster in
# $XDG_DATA_HOME/meadowdash/server (~/.local/share/...), reached only through
# a unix socket in that folder, with peer authentication: only the OS user
# that owns it gets in. PostgreSQL will not run as root, and neither does the
# server, so as root both run as the system user `meadowdash` (made here if
# missing), and the cluster, a copy of the game, its assets and the
# migrations live in /var/lib/meadowdash, where that user can read them.
# Ctrl-C stops the server and then the cluster.
set -euo pipefail
cd "$(dirname "$0")/../.."
./tools/install-deps.sh

db=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --db) db="${2:?--db needs a URL}"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

build="${MD_BUILD_DIR:-build}"
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$PWD/$build/cache}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${MD_JOBS:-$(nproc)}" --target meadowdash meadowdash-server

game="$PWD/$build/meadowdash" server="$PWD/$build/meadowdash-server"
assets="$PWD/assets" migrations="$PWD/server/migrations"
# The page, when it was built (./tools/web/build.sh or ./run.sh --web): served
# at / beside the API, so it plays with the boards of its own origin.
site="$PWD/build-web/site"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  user=meadowdash
  id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  home=/var/lib/meadowdash
  mkdir -p "$home/app"
  # What the server runs and reads, where its user can reach it.
  rm -rf "$home/app.new" && mkdir -p "$home/app.new"
  cp "$game" "$server" "$home/app.new/"
  cp -r "$assets" "$home/app.new/assets"
  cp -r "$migrations" "$home/app.new/migrations"
  [ -d "$site" ] && cp -r "$site" "$home/app.new/site"
  rm -rf "$home/app" && mv "$home/app.new" "$home/app"
  chown -R root:root "$home/app" && chmod -R a+rX "$home/app"
  chmod 755 "$home"
  game="$home/app/meadowdash" server="$home/app/meadowdash-server"
  assets="$home/app/assets" migrations="$home/app/migrations"
  site="$home/app/site"
  data="$home/server"
  mkdir -p "$home/work" && chown "$user" "$home/work" && chmod 700 "$home/work"
  export MD_PG_USER="$user"
  run_as=(runuser -u "$user" --)
  work="$home/work"
else
  data="${XDG_DATA_HOME:-$HOME/.local/share}/meadowdash/server"
  work="$data/work"
  mkdir -p "$work"
fi

if [ -z "$db" ]; then
  echo "PostgreSQL cluster in $data"
  db="$(./tools/server/pg_cluster.sh start "$data" meadowdash peer)"
  trap './tools/server/pg_cluster.sh stop "$data"' EXIT
fi

web=()
if [ -d "$site" ]; then
  web=(--web "$site")
  echo "The page: http://127.0.0.1:8080/ (the online boards on in its settings)"
else
  echo "No page built (./tools/web/build.sh builds it); serving the API only"
fi
echo "meadowdash-server on http://127.0.0.1:8080/ (Ctrl-C stops it)"
# Not exec: the trap stops the cluster after the server.
"${run_as[@]}" "$server" --db "$db" --game "$game" --assets "$assets" --migrations "$migrations" \
  --work-dir "$work" "${web[@]}" "${args[@]}" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' INT TERM
wait $pid || true
wait $pid 2>/dev/null || true
