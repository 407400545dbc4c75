#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built program into a scratch prefix and checks what a desktop needs from it.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/zorv-md5"
desktop-file-validate "$prefix/share/applications/zorv-md5.desktop"
for size in 16 32 48; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/zorv-md5.png"
  test "$(identify -format '%wx%h' "$icon")" = "${size}x${size}"
done
# The manual page: groff reads it without a warning, and man shows it.
page="$prefix/share/man/man1/zorv-md5.1"
warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
[[ -z $warnings ]] || { echo "the manual page: $warnings" >&2; exit 1; }
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "zorv-md5 - compute and check MD5 digests"

echo "install layout ok"
