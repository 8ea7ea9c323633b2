#!/usr/bin/env bash
# Installs what the web build and its browser test need: Debian's emscripten and chromium,
# and the test's npm package. A second list, apart from install-deps.sh: `make web` and
# `make test` call it, `make play` never does (players need no compiler and no browser).
# The browser is Debian's; the test never downloads one of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(emscripten chromium nodejs npm gzip)

missing=()
for p in "${PACKAGES[@]}"; do
  # nodejs may come from another archive that bundles npm: a working command is enough.
  case "$p" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# playwright-core only: it drives the system chromium and never fetches a browser.
if [ ! -f web/test/node_modules/playwright-core/package.json ] ||
   [ "$(node -p 'require("./web/test/node_modules/playwright-core/package.json").version')" != \
     "$(node -p 'require("./web/test/package.json").dependencies["playwright-core"]')" ]; then
  echo "installing the browser test's npm package (playwright-core)"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix web/test --no-audit --no-fund --silent \
    --no-package-lock >/dev/null
fi
