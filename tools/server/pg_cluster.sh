#!/usr/bin/env bash
# A private PostgreSQL cluster in a folder, reached only through a unix
# socket inside it (no TCP port).
#
#   pg_cluster.sh start DIR DB [AUTH]   makes the cluster if needed, starts it, makes
#                                       database DB; prints its connection URL
#   pg_cluster.sh stop DIR              stops it (fast shutdown); nothing if not running
#   pg_cluster.sh restart DIR           stops and starts it again
#
# PostgreSQL will not run as root: as root the cluster belongs to
# $MD_PG_USER (default the `postgres` system user the package makes). AUTH
# is the socket's authentication, "peer" by default (the OS user is the
# role); tests use "trust" in their throwaway folders.
set -euo pipefail
cmd="${1:?start|stop|restart}"
dir="$(realpath -m "${2:?folder}")"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$bin/pg_ctl" ] || { echo "pg_cluster: PostgreSQL is not installed (tools/install-deps.sh)" >&2; exit 1; }

owner="$(id -un)"
as_owner() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  owner="${MD_PG_USER:-postgres}"
  id "$owner" >/dev/null 2>&1 || { echo "pg_cluster: no user $owner to run PostgreSQL as" >&2; exit 1; }
  as_owner() { runuser -u "$owner" -- "$@"; }
fi

pg_ctl_() { as_owner "$bin/pg_ctl" -D "$dir/data" "$@"; }
running() { [ -f "$dir/data/postmaster.pid" ] && pg_ctl_ status >/dev/null 2>&1; }
start_() {
  pg_ctl_ -l "$dir/postgres.log" -w -t 60 \
    -o "-c listen_addresses='' -k '$dir/socket' -c max_connections=200 -c fsync=${MD_PG_FSYNC:-on}" start >/dev/null
}

case "$cmd" in
  start)
    db="${3:?database name}"
    auth="${4:-peer}"
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown "$owner" "$dir"; fi
    # The socket folder is reachable by every user; who may connect is the
    # authentication's business.
    chmod 711 "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      as_owner "$bin/initdb" -D "$dir/data" -U "$owner" --auth-local="$auth" --auth-host=reject \
        --encoding=UTF8 --no-locale $([ "${MD_PG_FSYNC:-on}" = off ] && echo --no-sync) >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
      as_owner mkdir -p "$dir/socket"
      as_owner chmod 755 "$dir/socket"
    fi
    running || start_ || { tail -20 "$dir/postgres.log" >&2; exit 1; }
    url="postgresql:///$db?host=$dir/socket&user=$owner"
    exists="$(as_owner "$bin/psql" "postgresql:///postgres?host=$dir/socket&user=$owner" -Atc \
      "SELECT 1 FROM pg_database WHERE datname = '$db'")"
    [ "$exists" = 1 ] || as_owner "$bin/createdb" -h "$dir/socket" -U "$owner" "$db"
    echo "$url"
    ;;
  stop)
    if running; then pg_ctl_ -m fast -w stop >/dev/null; fi
    ;;
  restart)
    if running; then pg_ctl_ -m fast -w stop >/dev/null; fi
    start_
    ;;
  *) echo "pg_cluster: start, stop or restart" >&2; exit 2 ;;
esac
