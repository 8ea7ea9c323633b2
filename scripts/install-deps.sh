#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need: the one list of
# dependencies. `make play` calls it as it is (the game alone); `--server` adds the games
# server's libraries (`make server`); `--test` adds those, the test and benchmark libraries and
# the format check (`make test`); `--web` the web build's tools and
# the browser test's npm package (`make web`, `make test`); `--fuzz` clang with libFuzzer
# (`make fuzz`); `--deb` the package tools (`make deb`). `make play` never installs a test
# library, a compiler for the web or a browser.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the game itself needs to build and run (make play, make install).
PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
  nlohmann-json3-dev libsqlite3-dev libstb-dev
)
# The games server's libraries (make server; the tests build and run it).
SERVER_PACKAGES=(libcpp-httplib-dev libpqxx-dev libssl-dev)
# The install test validates the menu entry, the metainfo and the manual page with these;
# the window tests run the window under Xvfb with openbox and xdotool; the store tests read
# the store with the sqlite3 tool as another program would; the server tests start a
# throwaway PostgreSQL cluster, and make server-bench loads the server with wrk.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang-format desktop-file-utils appstream man-db appstream-util
  openbox xdotool xvfb xauth sqlite3 postgresql wrk)
WEB=0
for arg in "$@"; do
  case "$arg" in
    --test) PACKAGES+=("${SERVER_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
    --server) PACKAGES+=("${SERVER_PACKAGES[@]}") ;;
    --web) WEB=1 PACKAGES=(emscripten binaryen chromium nodejs npm gzip) ;;
    --fuzz) PACKAGES+=("${SERVER_PACKAGES[@]}" "${TEST_PACKAGES[@]}" clang libclang-rt-dev) ;;
    --deb) PACKAGES+=(dpkg-dev file) ;;
    *) echo "usage: install-deps.sh [--test | --server | --web | --fuzz | --deb]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  # nodejs may come from another archive that bundles npm: a working command is enough.
  case "$p" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  # Installed is installed, whether or not its triggers have run yet (another install may be
  # under way) or it is held.
  case "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" in
    installed | triggers-pending | triggers-awaited) ;;
    *) missing+=("$p") ;;
  esac
done

if ((${#missing[@]} > 0)); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "install-deps: these Debian packages are missing and installing them needs root, but" >&2
      echo "there is no sudo here: as root, run  apt-get install ${missing[*]}" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser is Debian's chromium: the test's playwright-core drives it and never fetches
# a browser of its own.
if ((WEB)) && { [ ! -f web/test/node_modules/playwright-core/package.json ] ||
   [ "$(node -p 'require("./web/test/node_modules/playwright-core/package.json").version')" != \
     "$(node -p 'require("./web/test/package.json").dependencies["playwright-core"]')" ]; }; then
  echo "installing the browser test's npm package (playwright-core)"
  if ! npm_log=$(PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix web/test --no-audit --no-fund \
    --no-package-lock 2>&1); then
    echo "install-deps: npm could not install the browser test's package:" >&2
    echo "$npm_log" >&2
    exit 1
  fi
fi
