#!/usr/bin/env bash
# Measures the app as a player runs it: start to first frame (headless and windowed under
# Xvfb), CPU use of the idle window over 10 s, and peak memory. Needs a built tree.
set -euo pipefail
BUILD=${1:-build}
BIN="$BUILD/app/numbrick"
[ -x "$BIN" ] || { echo "build first: $BIN is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Headless: from process start to the first drawn picture written out.
best=999999
for i in 1 2 3 4 5; do
  t0=$(ms)
  printf 'screenshot %s/first.png\nquit\n' "$work" | "$BIN" --headless --data "$work/h" --seed 1 >/dev/null
  t=$(( $(ms) - t0 ))
  (( t < best )) && best=$t
done
echo "headless start to first frame: ${best} ms (best of 5)"

# Windowed under Xvfb.
Xvfb :97 -screen 0 1080x1920x24 >/dev/null 2>&1 &
sleep 1
DISPLAY=:97 "$BIN" --data "$work/w" --seed 1 2>"$work/err.log" &
pid=$!
sleep 2
grep -o 'first frame drawn after [0-9]* ms' "$work/w/numbrick.log" | head -1 || echo "no first frame line"
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
c0=$(cpu); t0=$(ms)
sleep 10
c1=$(cpu); t1=$(ms)
awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v hz="$ticks" \
  'BEGIN { printf "idle window CPU over %.1f s: %.2f %% of one core\n", t / 1000, 100 * (c / hz) / (t / 1000) }'
echo "peak memory (VmHWM): $(grep VmHWM /proc/$pid/status | awk '{print $2, $3}')"
kill $pid
wait $pid 2>/dev/null || true

# Under Xvfb the accelerated renderer is Mesa's software GL, which maps its LLVM code into the
# process; SDL's own software renderer shows what the game itself takes.
DISPLAY=:97 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$BIN" --data "$work/s" --seed 1 2>/dev/null &
pid=$!
sleep 3
echo "peak memory with SDL's software renderer (VmHWM): $(grep VmHWM /proc/$pid/status | awk '{print $2, $3}')"
kill $pid
