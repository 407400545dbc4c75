#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built program into a scratch prefix and checks what a desktop needs from it.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
app_id=$2
version=$3
test -x "$prefix/bin/zorv-md5"
desktop-file-validate "$prefix/share/applications/$app_id.desktop"
grep -qx "Icon=$app_id" "$prefix/share/applications/$app_id.desktop"
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  test "$(identify -format '%wx%h' "$icon")" = "${size}x${size}"
done
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml"
# The manual page, compressed: groff reads it without a warning, and man shows it.
page="$prefix/share/man/man1/zorv-md5.1.gz"
warnings=$(zcat "$page" | groff -man -ww -z -Tutf8 2>&1)
[[ -z $warnings ]] || { echo "the manual page: $warnings" >&2; exit 1; }
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "zorv-md5 - compute and check MD5 digests"

# Stripped of symbols and of the compiler's notes.
! readelf -S "$prefix/bin/zorv-md5" | grep -q -E '\.(symtab|comment)\b'
zcat "$prefix/share/doc/zorv-md5/changelog.gz" | head -n 1 | grep -qF "zorv-md5 ($version) "

echo "install layout ok"
