#!/usr/bin/env bash
# Measures quitting in the real window under Xvfb: ms from Ctrl+Q to the process's exit as
# its parent sees it (wait returns), the median of N runs; then the same
# with writes pending (the window moved, then the store's file locked by another program for
# LOCK seconds), where quitting waits for the writes.
#
#   scripts/measure-quit.sh [--runs N] [--lock SECONDS] [BUILD_DIR]
#
# Time to exit is taken with the game as this script's child. A game started detached
# (`(numbrick &)`) is an orphan: it ends as fast, but stays listed as a zombie until the
# system's init reaps it, which can take seconds; polling its pid measures that reaping.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build RUNS=5 LOCK=1
while (($#)); do
  case "$1" in
    --runs) RUNS=$2; shift ;;
    --lock) LOCK=$2; shift ;;
    -h|--help) sed -n 2,11p "$0"; exit 0 ;;
    *) BUILD=$1 ;;
  esac
  shift
done
BIN="$BUILD/app/numbrick"
[ -x "$BIN" ] || { echo "build first: $BIN is missing" >&2; exit 1; }
for tool in Xvfb xdotool python3; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 800x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run: prints the ms to exit. $1 = 1 to have writes pending.
run() {
  local pending=$1 data="$work/data" pid win t0 locker=""
  "$BIN" --data "$data" --seed 1 >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do win=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.05; done
  [ -n "$win" ] || { echo "no window from $BIN" >&2; exit 1; }
  sleep 1.5
  if ((pending)); then
    xdotool windowmove "$win" $((20 + RANDOM % 100)) 10 || true  # the placement is written on quitting
    sleep 0.5
    python3 - "$data/prefs.sqlite3" "$LOCK" "$work/locked" <<'PY' &
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=5)
db.execute("BEGIN IMMEDIATE")
open(sys.argv[3], "w").close()
time.sleep(float(sys.argv[2]))
db.execute("COMMIT")
PY
    locker=$!
    while [ ! -e "$work/locked" ]; do sleep 0.01; done
    rm -f "$work/locked"
  fi
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  t0=$(date +%s%N)
  xdotool key ctrl+q
  wait $pid
  ms_since "$t0"
  if [ -n "$locker" ]; then wait "$locker"; fi
}

for pending in 0 1; do
  : >"$work/runs"
  for _ in $(seq "$RUNS"); do run $pending >>"$work/runs"; done
  label="nothing pending"
  ((pending)) && label="writes pending, store locked ${LOCK}s"
  echo "$label: process exit $(median <"$work/runs") ms after Ctrl+Q (median of $RUNS)"
done
