#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows program in build-windows/: zorv-md5.exe (and zorv-md5.com, which command
# prompts run for "zorv-md5" and wait for), its installer zorv-md5-VERSION-setup.exe and the
# portable zorv-md5-VERSION-windows-x64.zip; the engine's and platform layer's tests beside them.
#
# Debian ships no Qt for MinGW, so a static qtbase is built from Debian's own qt6-base source
# package, of exactly the version of the host's qt6-base-dev (whose moc, rcc and uic it uses),
# and kept outside the clone in $ZORV_QT_CACHE (default /var/cache/zorv-md5), named by that
# version and a hash of what it is built with: a second run, or another clone, reuses it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh windows

jobs=$(nproc)
cache=${ZORV_QT_CACHE:-/var/cache/zorv-md5}
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
toolchain=cmake/mingw-w64-x86_64.cmake

# The modules the program uses (Core, Gui, Widgets and the windows platform plugin), with Qt's
# bundled libraries; the rest left out. Debian's tarball has no src/3rdparty/wintab, which the
# tablet support needs; Debian's cross patch turns androiddeployqt on for every cross build;
# Direct2D off alone still leaves the DirectWrite 3 font database, which needs it.
qt_options=(
  -release -static -static-runtime -xplatform win32-g++ -qt-host-path /usr
  -opensource -confirm-license -nomake examples -nomake tests
  -qt-zlib -qt-pcre -qt-libpng -qt-freetype -qt-harfbuzz -qt-doubleconversion
  -no-libjpeg -no-gif -no-zstd -no-icu -no-opengl -no-dbus
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport
  -no-feature-concurrent -no-feature-testlib
  -no-feature-tabletevent -no-feature-androiddeployqt
  -no-feature-direct2d -no-feature-directwrite3
)
options_hash=$( (printf '%s\n' "${qt_options[@]}"; cat "$toolchain") | sha256sum | cut -c1-12)
qt=$cache/qt-mingw-$qt_version-$options_hash

build_qt() {
  local work=$1
  # Debian's source packages, from the same archives and suites as its binary packages: a
  # deb-src stanza for every deb stanza of debian.sources, in a file of our own.
  local deb_src=/etc/apt/sources.list.d/zorv-md5-deb-src.sources
  local stanzas
  stanzas=$(awk 'BEGIN { RS = "" }
    { deb = 0; out = ""; n = split($0, lines, "\n")
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^Types:/) { if ((" " substr(line, 7) " ") ~ /[ \t]deb[ \t]/) deb = 1; line = "Types: deb-src" }
        out = out line "\n" }
      if (deb) printf "%s\n", out }' /etc/apt/sources.list.d/debian.sources)
  if [[ ! -f $deb_src ]] || [[ $(cat "$deb_src") != "$stanzas" ]]; then
    printf '%s\n' "$stanzas" >"$deb_src"
    apt-get update -o DPkg::Lock::Timeout=600
  elif ! apt-cache showsrc "qt6-base=$qt_version" >/dev/null 2>&1; then
    apt-get update -o DPkg::Lock::Timeout=600
  fi

  (cd "$work" && apt-get source -q "qt6-base=$qt_version")
  local dsc=$work/qt6-base_${qt_version#*:}.dsc
  local source
  source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')
  if [[ ! -f $dsc || -z $source ]] || [[ $(dpkg-parsechangelog -l "$source/debian/changelog" -S Version) != "$qt_version" ]]; then
    echo "apt-get source did not give qt6-base $qt_version" >&2
    return 1
  fi

  # The toolchain file inside the prefix, as Qt's CMake files name the one Qt was built with.
  rm -rf "$qt"
  mkdir -p "$qt" "$work/build"
  cp "$toolchain" "$qt/toolchain.cmake"
  (cd "$work/build" && "$source/configure" -prefix "$qt" "${qt_options[@]}" -- \
    -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  cmake --build "$work/build" --parallel "$jobs"
  cmake --install "$work/build"
  # Qt's and its bundled libraries' licences, shipped with the program.
  cp "$source/debian/copyright" "$qt/copyright"
  echo "$qt_version ${qt_options[*]}" >"$qt/built-with"
}

mkdir -p "$cache"
# One build of Qt at a time. The file that says what Qt was built with is written last, so a
# build broken off is made anew.
exec 9>"$cache/.lock"
flock 9
if [[ ! -f $qt/built-with ]]; then
  echo "Building Qt $qt_version for MinGW-w64 in $qt (several minutes)"
  work=$(mktemp -d "$cache/work.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  build_qt "$work"
  rm -rf "$work"
  trap - EXIT
fi
flock -u 9

# A build folder of the engine's tests alone, from before the Windows program was built, is made anew.
if [[ -f build-windows/CMakeCache.txt ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build-windows/CMakeCache.txt; then
  rm -rf build-windows
fi
cmake -S . -B build-windows -G Ninja -DZORV_QT=ON -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DZORV_WERROR=ON \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
cmake --build build-windows --parallel "$jobs"

# What the installer and the zip hold: the programs stripped, our licence, Qt's.
version=$(sed -n 's/^project(ZorvMD5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
files=build-windows/package/Zorv-MD5
rm -rf build-windows/package
mkdir -p "$files"
for program in zorv-md5.exe zorv-md5.com; do
  x86_64-w64-mingw32-strip -o "$files/$program" "build-windows/src/main/$program"
done
cp "$files/zorv-md5.exe" "$files/zorv-md5.com" build-windows/
cp LICENSE "$files/LICENSE.txt"
cp "$qt/copyright" "$files/Qt-copyright.txt"
cp /usr/share/common-licenses/LGPL-3 "$files/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$files/GPL-3.txt"

makensis -V2 -DVERSION="$version" -DFILES="$PWD/$files" -DICON="$PWD/src/gui/resources/zorv-md5.ico" \
  -DOUTPUT="$PWD/build-windows/zorv-md5-$version-setup.exe" packaging/windows/zorv-md5.nsi
rm -f "build-windows/zorv-md5-$version-windows-x64.zip"
(cd build-windows/package && zip -qrX "../zorv-md5-$version-windows-x64.zip" Zorv-MD5)
echo "Built in build-windows/: zorv-md5.exe, zorv-md5-$version-setup.exe, zorv-md5-$version-windows-x64.zip"
