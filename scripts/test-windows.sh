#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the engine and the Win32 side of the platform layer for Windows with MinGW-w64 and runs
# their tests under Wine, in a fresh Wine prefix made for this run, after a syntax check of every
# source file of the whole program for Windows. No display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh windows
bash scripts/check-windows-sources.sh

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZORV_QT=OFF -DCMAKE_BUILD_TYPE=Release -DZORV_WERROR=ON
cmake --build build-windows -j "$(nproc)"

# Wine's prefix and a home of its own: wineboot's menu builder would write menus and file
# types into the real home's XDG folders.
WINEPREFIX=$(mktemp -d)
HOME=$(mktemp -d)
export WINEPREFIX HOME XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$HOME"' EXIT
wineboot --init >/dev/null 2>&1
# Without a display, windows exist only with Wine's null graphics driver; the test of the
# regional-settings notice needs one to hear the broadcast.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w
ctest --test-dir build-windows --output-on-failure
