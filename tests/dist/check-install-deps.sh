#!/usr/bin/env bash
# The install list's script against a stand-in dpkg and apt: a package installed with its
# triggers still pending (another install under way) or held counts as installed; a missing one
# without root and without sudo is said plainly, not tried.
# usage: check-install-deps.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$fake/bin"
# Only what the script runs, and the stand-ins: no sudo unless a case adds one.
for tool in bash dirname cat; do ln -s "$(command -v $tool)" "$fake/bin/$tool"; done
stand_in() { printf '#!/bin/bash\n%s\n' "$2" > "$fake/bin/$1"; chmod +x "$fake/bin/$1"; }
stand_in apt-get 'echo "apt-get $*" >> "$FAKE_CALLS"'

run() {  # STATUS USER_ID -> the script's output; its calls in $fake/calls
  stand_in dpkg-query "echo -n '$1'"
  stand_in id "echo $2"
  : > "$fake/calls"
  FAKE_CALLS=$fake/calls PATH=$fake/bin bash "$here/scripts/install-deps.sh" --test 2>&1
}

for status in installed triggers-pending triggers-awaited; do
  out=$(run "$status" 0) || fail "$status: the script failed: $out"
  [ ! -s "$fake/calls" ] || fail "$status counted as missing: $(cat "$fake/calls")"
done

out=$(run not-installed 0) || fail "as root: $out"
grep -q "apt-get install" "$fake/calls" || fail "a missing package was not installed as root"

if out=$(run not-installed 1000); then fail "without root and sudo the script went on: $out"; fi
grep -q "needs root, but" <<<"$out" || fail "without sudo it did not say so: $out"
[ ! -s "$fake/calls" ] || fail "without sudo it still ran: $(cat "$fake/calls")"
echo "install-deps ok"
