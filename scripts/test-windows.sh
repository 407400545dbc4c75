#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program, after a syntax check of every source file of it for Windows: builds it
# (scripts/build-windows.sh: a static Qt for MinGW-w64 from Debian's source, the program, its
# installer and zip), runs the tests of the engine and of the Win32 side of the platform layer
# under Wine without a display, then the program itself under Wine in a real window on Xvfb, its
# command modes, and its installer (tests/windows_window_test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh windows
bash scripts/check-windows-sources.sh
bash scripts/build-windows.sh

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
wineserver -k 2>/dev/null || true

version=$(sed -n 's/^project(ZorvMD5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
bash tests/windows_window_test.sh build-windows "$version"
