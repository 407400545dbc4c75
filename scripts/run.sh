#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a Debian 12 machine, builds Zorv-MD5 in Release and starts it with the arguments given
# (/ENGLISH, /SWEDISH, a file). Without a display it starts the program under Xvfb instead and
# saves a screenshot of the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec build/src/main/zorv-md5 "$@"
fi
screenshot="$PWD/build/zorv-md5-screenshot.png"
echo "No display: starting Zorv-MD5 under Xvfb; a screenshot of its window goes to $screenshot"
exec xvfb-run -a -s "-screen 0 800x500x24" bash scripts/screenshot.sh "$screenshot" "$@"
