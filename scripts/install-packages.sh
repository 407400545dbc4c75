#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages needed to build, run and test Zorv-MD5, only those missing.
# With "windows": what the Windows build needs instead (the cross compiler, the host Qt tools,
# Debian's source tools and what builds the Qt and the libcrypto it makes, the libssl-dev whose
# version that libcrypto is, NSIS, zip) and its tests (Wine, Xvfb, xdotool).
set -euo pipefail

if [[ "${1:-}" == windows ]]; then
  packages=(
    cmake make ninja-build googletest dpkg-dev perl libssl-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    nsis zip unzip wine wine64
    xvfb xauth xdotool x11-utils imagemagick
  )
else
packages=(
  cmake g++ make pkgconf
  qt6-base-dev libgl-dev qt6-translations-l10n
  libexpat1-dev libgtest-dev libssl-dev
  libfuse3-dev fuse3 strace
  fonts-dejavu-core
  xvfb xauth imagemagick x11-utils xdotool qt6-gtk-platformtheme
  weston qt6-wayland
  desktop-file-utils libglib2.0-bin python3-gi gir1.2-glib-2.0
  groff-base man-db appstream
  libexpect-perl
  dpkg-dev debootstrap
)
# Debian's package checkers and reuse, without the dozens of tools they recommend.
checkers=(lintian devscripts reuse)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
missing_checkers=()
for package in ${checkers[@]+"${checkers[@]}"}; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing_checkers+=("$package")
done
if ((${#missing[@]} + ${#missing_checkers[@]})); then
  echo "Installing: ${missing[*]} ${missing_checkers[*]}"
  apt-get update
  if ((${#missing[@]})); then DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"; fi
  if ((${#missing_checkers[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing_checkers[@]}"
  fi
fi
