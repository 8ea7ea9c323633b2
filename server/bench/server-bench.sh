#!/usr/bin/env bash
# make server-bench: board reads and proven score reports against a board of PLAYERS
# (1,000,000) players, on SQLite and on a throwaway PostgreSQL, with wrk; then one and three
# server processes on one PostgreSQL.
# Prints requests per second and p50/p99 latency for each. Usage: server-bench.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
players=${PLAYERS:-1000000}
seconds=${SECONDS_EACH:-10}
server=$build/server/numbrick-server
fill=$build/server/numbrick-server-fill
work=$(mktemp -d "${TMPDIR:-/tmp}/numbrick-bench-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a server on a free port; its port goes to $port, its pid to $pids.
start() {
  local out=$work/server-$RANDOM.out
  "$server" --listen 127.0.0.1:0 --address-rate 0 --player-rate 0 "$@" >"$out" 2>>"$work/server.log" &
  pids+=($!)
  for _ in $(seq 100); do grep -q listening "$out" 2>/dev/null && break; sleep 0.1; done
  port=$(grep -o '127.0.0.1:[0-9]*' "$out" | cut -d: -f2)
}

# wrk's summary as one line: requests per second, p50, p99.
measure() {
  local label=$1; shift
  local out script=${SCRIPT:-server/bench/reads.lua}
  out=$(wrk --latency -s "$script" "$@")
  printf '%-44s %10s req/s   p50 %8s   p99 %8s\n' "$label" \
    "$(awk '/Requests\/sec/ {print $2}' <<<"$out")" \
    "$(awk '$1 == "50%" {print $2}' <<<"$out")" "$(awk '$1 == "99%" {print $2}' <<<"$out")"
  if grep -q "unexpected status\|Non-2xx" <<<"$out"; then grep "unexpected status\|Non-2xx" <<<"$out" | head -3; fi
}

reads() {
  local name=$1 db=$2
  start --db "$db"
  local url=http://127.0.0.1:$port
  BENCH_PATH=/v1/boards/best measure "$name: top 10" -t4 -c32 -d"${seconds}s" "$url"
  BENCH_TOKENS=$work/tokens.txt measure "$name: top 10, own rank, 2 around" -t4 -c32 -d"${seconds}s" "$url"
  BENCH_TOKENS=$work/tokens.txt BENCH_PATH="/v1/boards/best?top=0&around=0" \
    measure "$name: own exact rank alone" -t4 -c32 -d"${seconds}s" "$url"
  SCRIPT=server/bench/reports.lua BENCH_TOKENS=$work/tokens.txt BENCH_REPORT=$work/report.json \
    measure "$name: proven score reports" -t4 -c32 -d"${seconds}s" "$url"
  kill -TERM "${pids[-1]}"; wait "${pids[-1]}" || true; unset 'pids[-1]'
}

echo "== $players players on one board (the machine's other load included)"
t0=$(date +%s.%N)
"$fill" "$work/board.sqlite3" "$players" best "$work/tokens.txt" 10000 "$work/report.json"
awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "filled SQLite in %.1f s\n", b - a }'
reads SQLite "$work/board.sqlite3"

# The cluster lives while its input stays open: a pipe from a sleeper this script ends.
mkfifo "$work/pg.in" "$work/pg.out"
bash scripts/pg-test-cluster.sh <"$work/pg.in" >"$work/pg.out" &
pgpid=$!
sleep infinity >"$work/pg.in" &
holder=$!
read -r pgurl <"$work/pg.out"
t0=$(date +%s.%N)
"$fill" "$pgurl" "$players" best "$work/tokens-pg.txt" 10000
awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "filled PostgreSQL in %.1f s\n", b - a }'
cp "$work/tokens-pg.txt" "$work/tokens.txt"
reads PostgreSQL "$pgurl"

echo "== one and three server processes on one PostgreSQL (16 workers each, own rank reads)"
start --db "$pgurl" --threads 16
BENCH_TOKENS=$work/tokens.txt measure "one process" -t2 -c16 -d"${seconds}s" "http://127.0.0.1:$port"
ports=("$port")
start --db "$pgurl" --threads 16; ports+=("$port")
start --db "$pgurl" --threads 16; ports+=("$port")
loads=()
for p in "${ports[@]}"; do
  BENCH_TOKENS=$work/tokens.txt measure "three processes: :$p" -t2 -c16 -d"${seconds}s" \
    "http://127.0.0.1:$p" >"$work/three-$p.txt" &
  loads+=($!)
done
wait "${loads[@]}"
cat "$work"/three-*.txt
awk '{ total += $(NF - 5) } END { printf "three processes in all: %.0f req/s\n", total }' "$work"/three-*.txt
for p in "${pids[@]}"; do kill -TERM "$p"; wait "$p" || true; done
pids=()
kill "$holder"; wait "$pgpid" || true
