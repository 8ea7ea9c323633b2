#!/usr/bin/env bash
# Measures the window as a player meets it, side by side with GNOME Five or More, under
# Xvfb, in interleaved runs (medians): exec to window mapped, exec to content on screen (a
# pixel probe of the window), peak RSS and PSS 3 s after start, idle CPU over 10 s without
# and with a sound device (SDL's dummy driver), CPU in the 2 s after one move, CPU per
# second with a brick (a ball) selected, and CPU per second while the first-start
# tutorial's clip plays. CPU comes from /proc/PID/task/*/schedstat, so every thread counts.
# After the table, what makes up numbrick's PSS (the largest mappings of the last run).
#
#   scripts/measure-app.sh [--install-peer] [--runs N] [--renderer software|gpu]
#                          [--size WxH] [BUILD_DIR]
#
# The peer is measured only when installed; --install-peer installs Debian's five-or-more
# (for the measurement only: it is no dependency of the project). --size sets numbrick's
# window (default 540x960; the peer keeps its own).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build RUNS=9 INSTALL_PEER=0 RENDERER=software SIZE=540x960
while (($#)); do
  case "$1" in
    --install-peer) INSTALL_PEER=1 ;;
    --runs) RUNS=$2; shift ;;
    --renderer) RENDERER=$2; shift ;;
    --size) SIZE=$2; shift ;;
    -h|--help) sed -n 2,16p "$0"; exit 0 ;;
    *) BUILD=$1 ;;
  esac
  shift
done
BIN="$BUILD/app/numbrick"
[ -x "$BIN" ] || { echo "build first: $BIN is missing" >&2; exit 1; }
PEER=/usr/games/five-or-more
if [ ! -x "$PEER" ] && ((INSTALL_PEER)); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends five-or-more >/dev/null
fi
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
gcc -O2 -o "$work/xprobe" scripts/measure/xprobe.c -lX11 -ldl
PROBE="$work/xprobe"

WIN_W=${SIZE%x*} WIN_H=${SIZE#*x}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 "$((WIN_W >= 1080 ? WIN_W + 40 : 1080))x$((WIN_H >= 1920 ? WIN_H + 160 : 1920))x24" \
  -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1

stop() {  # ends $1 and waits until it is gone (the next start takes the data folder's lock)
  kill "$1" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
}
cpu_ns() {  # CPU of every thread of $1 so far, in ns
  local t=0 a
  for f in /proc/"$1"/task/*/schedstat; do read -r a _ <"$f" 2>/dev/null && t=$((t + a)); done
  echo "$t"
}
cpu_over() {  # CPU of $1 in ms over $2 seconds
  local c0 c1
  c0=$(cpu_ns "$1"); sleep "$2"; c1=$(cpu_ns "$1")
  awk -v d=$((c1 - c0)) 'BEGIN { printf "%.1f", d / 1e6 }'
}

# numbrick's start board for the seed, to know where bricks and empty cells are: bricks on
# the 9 x 9 square board, at 55.56 window pixels a cell from (47.8, 722.2) (window 540 x 960).
field=$(printf 'frames 2\nstate\nquit\n' | "$BIN" --headless --seed 1 --data "$work/probe" | head -1 |
  python3 -c 'import json,sys; print(" ".join(map(str, json.load(sys.stdin)["field"])))')
read -r brick other target < <(python3 - "$field" <<'PY'
import sys
f = list(map(int, sys.argv[1].split()))
bricks = [i for i, v in enumerate(f) if v > 0]
def empty_next_to(i):
    x, y = divmod(i, 9)
    for dx, dy in ((0, -1), (0, 1), (1, 0), (-1, 0)):
        if 0 <= x + dx < 9 and 0 <= y + dy < 9 and f[(x + dx) * 9 + y + dy] == 0:
            return (x + dx) * 9 + y + dy
print(bricks[0], bricks[1], empty_next_to(bricks[0]))
PY
)
cell_xy() {  # window pixels of a cell: the logical 540 x 960 screen scaled to the window
  python3 -c "k = $WIN_W / 540; x, y = divmod($1, 9); print(round(k * (47.78 + 55.56 * x)), round(k * (960 - (237.78 + 55.56 * y))))"
}
pss_mb() { awk '/^Pss:/ { print $2 / 1024 }' /proc/"$1"/smaps_rollup; }
pss_parts() {  # the largest parts of $1's PSS, in MB
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anon]" } /^Pss:/ { pss[name] += $2 }
    END { for (n in pss) printf "%8.1f MB  %s\n", pss[n] / 1024, n }' /proc/"$1"/smaps | sort -rn | head -8
}

# One run of numbrick: prints mapped content rss pss idle move selected idle-with-sound clip.
run_numbrick() {
  local out pid mapped content rss pss idle move sel sound clip
  # Past the first-start tutorial, as the peer starts on its board: a short headless run
  # marks it shown (the tutorial's clip has a row of its own).
  printf 'frames 2\nquit\n' | "$BIN" --headless --seed 1 --data "$work/n$1" >/dev/null
  if [ "$SIZE" != 540x960 ]; then
    python3 - "$work/n$1/prefs.sqlite3" "$WIN_W" "$WIN_H" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for k, v in (("window.width", sys.argv[2]), ("window.height", sys.argv[3]), ("window.x", 0), ("window.y", 0)):
    db.execute("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, 'int', ?)", (k, int(v)))
db.commit()
PY
  fi
  out=$("$PROBE" launch "$BIN" --data "$work/n$1" --seed 1 --renderer "$RENDERER" 2>/dev/null)
  read -r pid mapped content <<<"$out"
  pids+=("$pid")
  sleep 3
  rss=$(awk '/VmHWM/ { print $2 / 1024 }' /proc/"$pid"/status)
  pss=$(pss_mb "$pid")
  pss_parts "$pid" >"$work/pss-numbrick"
  "$PROBE" geometry "$pid" >"$work/geometry"
  idle=$(cpu_over "$pid" 10)
  "$PROBE" click "$pid" $(cell_xy "$brick"); sleep 0.3
  "$PROBE" click "$pid" $(cell_xy "$target")
  move=$(cpu_over "$pid" 2)
  sleep 1
  "$PROBE" click "$pid" $(cell_xy "$other"); sleep 0.5
  sel=$(cpu_over "$pid" 2)
  stop "$pid"
  # With a sound device: it is let go after a short silence, so idle stays idle.
  out=$(SDL_AUDIODRIVER=dummy "$PROBE" launch "$BIN" --data "$work/n$1" --seed 1 --renderer "$RENDERER" 2>/dev/null)
  read -r pid _ <<<"$out"
  pids+=("$pid")
  sleep 3
  sound=$(cpu_over "$pid" 10)
  stop "$pid"
  # The first-start tutorial's clip, on a fresh folder.
  out=$("$PROBE" launch "$BIN" --data "$work/t$1" --seed 1 --renderer "$RENDERER" 2>/dev/null)
  read -r pid _ <<<"$out"
  pids+=("$pid")
  sleep 2
  clip=$(cpu_over "$pid" 2)
  stop "$pid"
  echo "$mapped $content $rss $pss $idle $move $(awk -v c="$sel" 'BEGIN { print c / 2 }') $sound" \
    "$(awk -v c="$clip" 'BEGIN { print c / 2 }')"
}

# Balls of Five or More: vivid blobs at least 30 px wide, cells about 1.4 ball widths apart.
balls() { "$PROBE" blobs "$1" | awk '$3 >= 30 && $3 == $4'; }
run_peer() {
  local out pid mapped content rss pss idle move sel h bx by bw cell
  h="$work/p$1"; mkdir -p "$h"
  out=$(HOME=$h XDG_CONFIG_HOME=$h/c XDG_DATA_HOME=$h/d XDG_CACHE_HOME=$h/k GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    "$PROBE" launch "$PEER" 2>/dev/null)
  read -r pid mapped content <<<"$out"
  pids+=("$pid")
  sleep 3
  rss=$(awk '/VmHWM/ { print $2 / 1024 }' /proc/"$pid"/status)
  pss=$(pss_mb "$pid")
  idle=$(cpu_over "$pid" 10)
  local before after
  before=$(balls "$pid" | wc -l)
  read -r bx by bw _ < <(balls "$pid" | head -1) || { echo "peer run $1: no balls found" >&2; bx=0 by=0 bw=30; }
  cell=$((bw * 14 / 10))
  "$PROBE" click "$pid" "$bx" "$by"; sleep 0.8  # sooner, GTK drops the second click
  if ((bx - cell > cell)); then "$PROBE" click "$pid" $((bx - cell)) "$by"; else "$PROBE" click "$pid" $((bx + cell)) "$by"; fi
  move=$(cpu_over "$pid" 2)
  after=$(balls "$pid" | wc -l)
  ((after > before)) || echo "peer run $1: the move did not take (balls $before -> $after)" >&2
  sleep 1
  read -r bx by bw _ < <(balls "$pid" | tail -1) || true
  "$PROBE" click "$pid" "$bx" "$by"; sleep 0.5
  sel=$(cpu_over "$pid" 2)
  kill "$pid"
  # Its sound goes through its own libraries, never SDL's dummy device: idle is idle.
  echo "$mapped $content $rss $pss $idle $move $(awk -v c="$sel" 'BEGIN { print c / 2 }') $idle -"
}

: >"$work/numbrick" >"$work/peer"
for i in $(seq 1 "$RUNS"); do
  if [ -x "$PEER" ]; then run_peer "$i" | tee -a "$work/peer" | sed "s/^/peer run $i: /" >&2; fi
  run_numbrick "$i" | tee -a "$work/numbrick" | sed "s/^/numbrick run $i: /" >&2
done

median() {  # column $1 of file $2
  [ -s "$2" ] || { echo "-"; return; }
  awk -v c="$1" '$c != "-" { print $c }' "$2" | sort -g |
    awk '{ v[NR] = $1 } END { if (!NR) { print "-"; exit } m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m }'
}
row() {  # label, column, unit
  local n p
  n=$(median "$2" "$work/numbrick"); p=$(median "$2" "$work/peer")
  awk -v l="$1" -v n="$n" -v p="$p" -v u="$3" 'BEGIN {
    r = (p != "-" && p + 0 > 0) ? sprintf("%.2fx", n / p) : "-"
    printf "| %-50s | %10s | %10s | %8s |\n", l " (" u ")", p, n, r }'
}
echo "runs: $RUNS interleaved, medians; numbrick renderer: $RENDERER, window $SIZE;" \
  "peer: $([ -x "$PEER" ] && echo "Five or More" || echo "not installed (--install-peer)")"
printf "| %-50s | %10s | %10s | %8s |\n" "" "peer" "numbrick" "ratio"
row "exec to window mapped" 1 ms
row "exec to content on screen" 2 ms
row "peak RSS 3 s after start" 3 MB
row "PSS 3 s after start" 4 MB
row "idle CPU over 10 s, no sound card" 5 ms
row "idle CPU over 10 s, SDL dummy sound device" 8 ms
row "CPU in the 2 s after one move" 6 ms
row "CPU per second, one selected" 7 ms
row "CPU per second, first-start tutorial clip" 9 ms
echo "numbrick's window (last run): $(cat "$work/geometry")"
echo "numbrick's PSS, largest parts (last run):"
cat "$work/pss-numbrick"
