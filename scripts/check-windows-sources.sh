#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compiles every source file of the program for Windows with MinGW-w64, against Qt's headers
# (Debian ships them for Linux only, but they take the Windows branches under MinGW). Each file
# is compiled twice: as written, to an object, and with <windows.h> included first, as Qt's
# Windows headers and the Win32 side of the platform layer may do, as a syntax check; a name of
# ours that <windows.h> defines as a macro (MB_YESNO, IDOK, VK_F1, WM_USER, MessageBox...) fails
# the second. Then the link check: every function of ours that one object needs must be defined
# by another, which a name turned into another by a macro in one file only (ReplaceFile is
# ReplaceFileW where <windows.h> was included) is not.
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
flags=(-std=c++20 -DUNICODE -D_UNICODE -Wall -Wextra -Wpedantic
       -Wno-attributes  # Linux's qconfig.h against MinGW: dllimport redeclarations in Qt itself
       "${qt_flags[@]}" -Isrc -Ithird_party/blake2 -I"$generated")

# The meta-object code and the resources, as CMake's automoc and autorcc make them.
qt_tools=$(pkg-config --variable=libexecdir Qt6Core)
objects="$generated/objects"
mkdir -p "$objects"
for header in $(grep -l -r 'Q_OBJECT' src --include='*.h'); do
  "$qt_tools/moc" -Isrc "$header" -o "$generated/moc_$(basename "$header" .h).cpp"
done
"$qt_tools/rcc" --name resources src/gui/resources.qrc -o "$generated/qrc_resources.cpp"

check() {
  local source=$1
  if ! "$compiler" "${flags[@]}" -c "$source" -o "$objects/$(tr / _ <<<"$source").o"; then
    echo "FAILED for Windows: $source" >&2
    return 1
  fi
  case $source in "$generated"/*) return 0 ;; esac
  if ! "$compiler" "${flags[@]}" -fsyntax-only -include windows.h "$source"; then
    echo "FAILED for Windows with <windows.h> first: $source" >&2
    return 1
  fi
}
export -f check
export compiler objects generated
export flags_text="${flags[*]}"

sources=$( (find src -name '*.cpp' ! -name '*_posix.cpp'; ls "$generated"/*.cpp) | sort)
count=$(find src -name '*.cpp' ! -name '*_posix.cpp' | wc -l)
if xargs -P "$(nproc)" -I{} bash -c 'read -r -a flags <<<"$flags_text"; check "$1"' _ {} <<<"$sources"; then
  echo "Windows compile check: $count source files, each as written and with <windows.h> first: passed"
else
  echo "Windows compile check: failed" >&2
  exit 1
fi

# What the objects define, and what they need that none of them defines. Qt, Win32 and the C++
# library come from DLLs (__imp_ symbols) and runtime libraries with names of their own; a
# function of ours left over (in our namespaces, or a class or free function named as ours are)
# would fail the program's link.
nm=x86_64-w64-mingw32-nm
defined=$("$nm" -C --defined-only "$objects"/*.o | awk 'NF >= 3 { $1 = ""; $2 = ""; sub(/^  /, ""); print }' | sort -u)
needed=$("$nm" -C --undefined-only "$objects"/*.o | awk '{ $1 = ""; sub(/^ /, ""); print }' | sort -u)
ours='^(platform::|md5::|texts::|TfrmMain|FileDigestJob|ReadAhead|DigestProgress|vtable for (platform::|TfrmMain|FileDigestJob|DigestProgress)|[A-Z][A-Za-z0-9]*\()'
missing=$(comm -23 <(grep -E "$ours" <<<"$needed" || true) <(sort -u <<<"$defined"))
if [[ -n $missing ]]; then
  echo "Windows link check: functions of ours needed but defined nowhere:" >&2
  echo "$missing" >&2
  exit 1
fi
echo "Windows link check: every function of ours that an object needs is defined by another"
