#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compiles every source file of the program for Windows with MinGW-w64 as a syntax check, against
# Qt's headers (Debian ships them for Linux only, but they take the Windows branches under
# MinGW). Each file is checked twice: as written, and with <windows.h> included first, as Qt's
# Windows headers and the Win32 side of the platform layer may do; a name of ours that
# <windows.h> defines as a macro (MB_YESNO, IDOK, VK_F1, WM_USER, MessageBox, PostMessage...)
# fails the second.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh windows
bash scripts/install-packages.sh

# The one generated header, made as CMake makes it from the project's version.
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
version=$(sed -n 's/^project(ZorvMD5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
app_id=$(sed -n 's/^set(ZORV_APP_ID \([^)]*\))/\1/p' CMakeLists.txt)
sed "s/@PROJECT_VERSION@/$version/; s/@ZORV_APP_ID@/$app_id/" src/project_info.h.in >"$generated/project_info.h"

compiler=x86_64-w64-mingw32-g++-posix
read -r -a qt_flags <<<"$(pkg-config --cflags Qt6Widgets)"
flags=(-std=c++20 -fsyntax-only -DUNICODE -D_UNICODE -Wall -Wextra -Wpedantic
       -Wno-attributes  # Linux's qconfig.h against MinGW: dllimport redeclarations in Qt itself
       "${qt_flags[@]}" -Isrc -I"$generated")

check() {
  local source=$1 first
  for first in "" windows.h; do
    if ! "$compiler" "${flags[@]}" ${first:+-include "$first"} "$source"; then
      echo "FAILED for Windows${first:+ with <$first> first}: $source" >&2
      return 1
    fi
  done
}
export -f check
export compiler
export flags_text="${flags[*]}"

sources=$(find src -name '*.cpp' ! -name '*_posix.cpp' | sort)
count=$(wc -l <<<"$sources")
if xargs -P "$(nproc)" -I{} bash -c 'read -r -a flags <<<"$flags_text"; check "$1"' _ {} <<<"$sources"; then
  echo "Windows syntax check: $count source files, each as written and with <windows.h> first: passed"
else
  echo "Windows syntax check: failed" >&2
  exit 1
fi
