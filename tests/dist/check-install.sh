#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR as /usr and checks what a desktop and a software
# centre read: every file in place, the menu entry and the metainfo valid, the manual page
# rendered without a warning, the icon at each size, the program's version.
# usage: check-install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
id=io.github.numbrick.numbrick
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr
expected=(
  bin/numbrick
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/man/man6/numbrick.6.gz
  share/icons/hicolor/scalable/apps/$id.svg
)
sizes=(16 22 24 32 48 64 128 256 512)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done
for f in "${expected[@]}"; do [ -s "$root/$f" ] || fail "missing $f"; done
[ -x "$root/bin/numbrick" ] || fail "bin/numbrick is not executable"
# Nothing else: what is installed is what the list says (a deb lists the same).
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "unexpected files: $extra"

# Each PNG is the size its folder names (width and height from the IHDR chunk).
for s in "${sizes[@]}"; do
  f=$root/share/icons/hicolor/${s}x${s}/apps/$id.png
  read -r w h < <(od -An -j16 -N8 -tu1 "$f" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "$f is ${w}x${h}"
done

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "StartupWMClass=numbrick" "$root/share/applications/$id.desktop" || fail "StartupWMClass"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "Icon"
grep -qx "Exec=numbrick" "$root/share/applications/$id.desktop" || fail "Exec under /usr"
# Elsewhere the entry names the program by its full path: a per-user bin folder may not be in
# the session's PATH yet.
other=$(mktemp -d)
trap 'rm -rf "$dest" "$other"' EXIT
DESTDIR=$other cmake --install "$build" --prefix /opt/nb >/dev/null
grep -qx "Exec=/opt/nb/bin/numbrick" "$other/opt/nb/share/applications/$id.desktop" || fail "Exec under /opt/nb"
desktop-file-validate "$other/opt/nb/share/applications/$id.desktop" || fail "desktop-file-validate /opt/nb"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<project_license>MIT</project_license>" "$root/share/metainfo/$id.metainfo.xml" || fail "project_license"
# The strict check of the older validator as well; until the metainfo is translated it asks
# for translations, and nothing else may fail.
strict=$(appstream-util validate-strict --nonet "$root/share/metainfo/$id.metainfo.xml" 2>&1 |
  grep '^•' | grep -v '^• translations-required' || true)
[ -z "$strict" ] || fail "appstream-util validate-strict: $strict"
# The screenshots the metainfo names are the repository's, at the sizes it gives.
shots=$(dirname "$0")/../../dist/screenshots
while read -r file w h _; do
  grep -q "width=\"$w\" height=\"$h\">[^<]*/$file</image>" "$root/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo does not name $file at $w x $h"
  read -r pw ph < <(od -An -j16 -N8 -tu1 "$shots/$file" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$pw" = "$w" ] && [ "$ph" = "$h" ] || fail "dist/screenshots/$file is ${pw}x$ph, not ${w}x$h"
done < "$shots/sizes.txt"
grep -q "<release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo release $version"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man6/numbrick.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man -l warns: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/share/man/man6/numbrick.6.gz" 2>/dev/null | grep -q -- "--version" ||
  fail "the manual page does not render its options"

[ "$("$root/bin/numbrick" --version)" = "numbrick $version" ] || fail "--version prints $("$root/bin/numbrick" --version)"
echo "install layout ok: ${#expected[@]} files"
