#!/usr/bin/env bash
# Draws the software-centre screenshots from the game's own headless pictures into
# dist/screenshots/ (kept in the repository: the metainfo names them with their sizes).
# usage: make-screenshots.sh NUMBRICK [OUT_DIR]
set -euo pipefail
exe=$1 out=${2:-$(dirname "$0")/../dist/screenshots}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# A few moves of Path Merge, upright; Figure Fit in a wide window.
"$exe" --headless --seed 5 --data "$data/path" --reset-data >/dev/null <<SCRIPT
frames 30
tap tutorialClose
frames 30
cell 0 2
cell 3 3
wait 2
cell 1 6
cell 6 6
wait 2
screenshot $out/path-merge.png
SCRIPT
"$exe" --headless --seed 9 --data "$data/figures" --reset-data >/dev/null <<SCRIPT
frames 30
tap tutorialClose
window 1280 800
key PageDown
frames 10
key PageDown
frames 10
key PageDown
frames 10
key A
frames 30
drop 1 0 0
frames 30
drop 2 4 0
frames 30
screenshot $out/figure-fit.png
SCRIPT
# Each with its size and caption, the default first, for the metainfo (cmake/Install.cmake).
: > "$out/sizes.txt"
for shot in "path-merge.png Path Merge, upright, on the Daylight theme" "figure-fit.png Figure Fit in a wide window"; do
  f=${shot%% *} caption=${shot#* }
  read -r w h < <(od -An -j16 -N8 -tu1 "$out/$f" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  echo "$f $w $h $caption" >> "$out/sizes.txt"
done
cat "$out/sizes.txt"
