#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server's tests and benchmarks: initdb in a fresh
# temporary folder as an unprivileged user (nobody when run as root), started on its own port
# (the first argument, or a free one), listening on loopback only. Prints the database's URL
# as its first line on standard output, then runs until standard input closes or it is
# signalled; on its way out it stops the cluster and removes the folder.
#   url=$(scripts/pg-test-cluster.sh 54329 <&- ...)   # or keep its stdin open while testing
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pg-test-cluster: PostgreSQL is not installed (scripts/install-deps.sh --test installs it)" >&2
  exit 1
fi

port=${1:-}
# A free port below the range the system hands out to outgoing connections and to servers
# asking for any port, so nothing else takes it between our look and postgres's bind.
free_port() {
  local low
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  while :; do
    local p=$((10000 + RANDOM % (low - 10000)))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}
chosen=$port

dir=$(mktemp -d "${TMPDIR:-/tmp}/numbrick-pg-XXXXXX")
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$dir"
  as=(runuser -u nobody --)
fi

cleanup() {
  trap - EXIT INT TERM HUP
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 0' INT TERM HUP

"${as[@]}" "$bindir/initdb" -D "$dir/data" -U numbrick -A trust -E UTF8 --locale=C.UTF-8 --no-sync \
  >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
# A test cluster: no fsync (the folder is thrown away), sockets in the folder itself.
# Another cluster of a test running beside this one may take the same port first: try another.
for attempt in 1 2 3 4 5 6 7 8; do
  [ -n "$chosen" ] || port=$(free_port)
  if "${as[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c fsync=off \
        -c full_page_writes=off -c max_connections=200" start >/dev/null; then
    break
  fi
  if [ -n "$chosen" ] || ! grep -q "already in use" "$dir/server.log" || [ "$attempt" = 8 ]; then
    cat "$dir/server.log" >&2
    exit 1
  fi
  rm -f "$dir/server.log"
done
"${as[@]}" "$bindir/createdb" -h 127.0.0.1 -p "$port" -U numbrick numbrick

echo "postgresql://numbrick@127.0.0.1:$port/numbrick"
# Until whoever started it closes our input (or its process ends, which does the same).
while read -r _; do :; done || true
