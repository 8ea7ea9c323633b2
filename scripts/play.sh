#!/usr/bin/env bash
# Opens the game window; says so plainly when there is no display to open it on.
set -euo pipefail
BUILD=${1:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make play: no display (DISPLAY is not set); run it from a desktop session, or try: xvfb-run make play" >&2
  exit 1
fi
if [ ! -x "$BUILD/app/numbrick" ]; then
  echo "make play: the game is not built yet ($BUILD/app/numbrick is missing)" >&2
  exit 1
fi
exec "$BUILD/app/numbrick" "${@:2}"
