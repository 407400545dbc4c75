#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows program in build-windows/: zorv-md5.exe (and zorv-md5.com, which command
# prompts run for "zorv-md5" and wait for), its installer zorv-md5-VERSION-setup.exe and the
# portable zorv-md5-VERSION-windows-x64.zip; the engine's and platform layer's tests beside them.
#
# Debian ships no Qt and no OpenSSL for MinGW, so a static qtbase and a static libcrypto are
# built from Debian's own qt6-base and openssl source packages, of exactly the versions of the
# host's qt6-base-dev (whose moc, rcc and uic it uses) and libssl-dev (so that both builds digest
# with one OpenSSL), and kept outside the clone in $ZORV_QT_CACHE (default /var/cache/zorv-md5),
# each named by its version and a hash of what it is built with: a second run, or another clone,
# reuses them.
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

# libcrypto alone (the program uses its digests only; libssl and the openssl program are not
# built), with its assembly, which takes the processor's SHA extensions where it has them, by the
# compiler the toolchain file names. Without engines or the loading of DLLs, nothing that a
# configuration file names is loaded at run time. The configuration file read at start is
# C:\Program Files\Common Files\SSL\openssl.cnf, where only administrators write, as in
# OpenSSL's own Windows builds: MinGW's default, /usr/local/ssl, is C:\usr\local\ssl, which any
# user may make. (An --openssldir of C:/ is not absolute to the Linux host: it is the prefix's.)
openssl_options=(
  mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix
  no-shared no-module no-tests no-engine no-dso
  "--prefix=C:/Program Files/Common Files" --openssldir=SSL
)
openssl_path() {
  local hash
  hash=$( (printf '%s\n' "${openssl_options[@]}"; cat "$toolchain") | sha256sum | cut -c1-12)
  echo "$cache/openssl-mingw-$1-$hash"
}
openssl_version=$(dpkg-query -W -f='${Version}' libssl-dev)
openssl=$(openssl_path "$openssl_version")

# Debian's source packages, from the same archives and suites as its binary packages: a deb-src
# stanza for every deb stanza of debian.sources, in a file of our own. The lists are fetched
# again where they lack the version asked for.
has_source() {  # PACKAGE VERSION (grep reads it all: apt-cache cut off would fail the pipe)
  apt-cache showsrc "$1" 2>/dev/null | grep -xF "Version: $2" >/dev/null
}
add_sources() {  # PACKAGE VERSION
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
  elif ! has_source "$1" "$2"; then
    apt-get update -o DPkg::Lock::Timeout=600
  fi
}
# The unpacked source, Debian's patches applied, in WORK; its folder is printed.
unpack_source() {  # PACKAGE VERSION WORK
  (cd "$3" && apt-get source -q "$1=$2") >&2
  local dsc=$3/$1_${2#*:}.dsc
  local source
  source=$(find "$3" -mindepth 1 -maxdepth 1 -type d -name "$1-*")
  if [[ ! -f $dsc || -z $source ]] || [[ $(dpkg-parsechangelog -l "$source/debian/changelog" -S Version) != "$2" ]]; then
    echo "apt-get source did not give $1 $2" >&2
    return 1
  fi
  echo "$source"
}

build_openssl() {
  local work=$1 source
  source=$(unpack_source openssl "$openssl_version" "$work")
  rm -rf "$openssl"
  mkdir -p "$openssl/include/openssl" "$openssl/lib" "$work/build"
  (cd "$work/build" && "$source/Configure" "${openssl_options[@]}")
  make -C "$work/build" -j"$jobs" build_generated >/dev/null
  make -C "$work/build" -j"$jobs" libcrypto.a >/dev/null
  # The headers as "make install_dev" puts them: the source's and those made from templates.
  cp "$source"/include/openssl/*.h "$work"/build/include/openssl/*.h "$openssl/include/openssl/"
  cp "$work/build/libcrypto.a" "$openssl/lib/"
  # OpenSSL's licence and Debian's copyright file for it, shipped with the program.
  cp "$source/debian/copyright" "$openssl/copyright"
  echo "$openssl_version ${openssl_options[*]}" >"$openssl/built-with"
}

build_qt() {
  local work=$1 source
  source=$(unpack_source qt6-base "$qt_version" "$work")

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

# Runs FUNCTION on a new folder in the cache, removed after it.
in_work_folder() {  # FUNCTION
  work=$(mktemp -d "$cache/work.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  "$1" "$work"
  rm -rf "$work"
  trap - EXIT
}

mkdir -p "$cache"
# One build of a library at a time. The file that says what a library was built with is written
# last, so a build broken off is made anew.
exec 9>"$cache/.lock"
flock 9
if [[ ! -f $openssl/built-with ]]; then
  add_sources openssl "$openssl_version"
  if ! has_source openssl "$openssl_version"; then
    # A security update has taken its place in Debian's archive, which keeps the newest source
    # alone: the host's libssl-dev is brought to it, so that both builds still use one OpenSSL.
    echo "Debian's archive no longer has the source of openssl $openssl_version (the installed libssl-dev): upgrading libssl-dev"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=600 libssl-dev
    openssl_version=$(dpkg-query -W -f='${Version}' libssl-dev)
    openssl=$(openssl_path "$openssl_version")
  fi
fi
if [[ ! -f $openssl/built-with ]]; then
  echo "Building OpenSSL's libcrypto $openssl_version for MinGW-w64 in $openssl"
  in_work_folder build_openssl
fi
if [[ ! -f $qt/built-with ]]; then
  echo "Building Qt $qt_version for MinGW-w64 in $qt (several minutes)"
  add_sources qt6-base "$qt_version"
  in_work_folder build_qt
fi
flock -u 9

# A build folder of the engine's tests alone, from before the Windows program was built, is made anew.
if [[ -f build-windows/CMakeCache.txt ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build-windows/CMakeCache.txt; then
  rm -rf build-windows
fi
cmake -S . -B build-windows -G Ninja -DZORV_QT=ON -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DZORV_WERROR=ON \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DOPENSSL_ROOT_DIR="$openssl"
cmake --build build-windows --parallel "$jobs"

# What the installer and the zip hold: the programs stripped, our licence, Qt's, OpenSSL's.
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
cp "$openssl/copyright" "$files/OpenSSL-copyright.txt"
cp /usr/share/common-licenses/Apache-2.0 "$files/Apache-2.0.txt"

makensis -V2 -DVERSION="$version" -DFILES="$PWD/$files" -DICON="$PWD/src/gui/resources/zorv-md5.ico" \
  -DOUTPUT="$PWD/build-windows/zorv-md5-$version-setup.exe" packaging/windows/zorv-md5.nsi
rm -f "build-windows/zorv-md5-$version-windows-x64.zip"
(cd build-windows/package && zip -qrX "../zorv-md5-$version-windows-x64.zip" Zorv-MD5)
echo "Built in build-windows/: zorv-md5.exe, zorv-md5-$version-setup.exe, zorv-md5-$version-windows-x64.zip"
