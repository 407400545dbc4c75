#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the built program on the current X display, waits for its window, saves a screenshot
# of it to FILE and ends the program. Fails, saving nothing, when the window never appears.
# Usage: screenshot.sh FILE [ARGUMENTS...]
set -euo pipefail
output=$1
shift
QT_QPA_PLATFORM=xcb build/src/main/zorv-md5 "$@" &
program=$!
trap 'kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true' EXIT
window=
for _ in $(seq 100); do
  # The program's own top-level window: the one with the title that is 625 pixels wide.
  window=$(xwininfo -root -tree 2>/dev/null | awk '/ "(Zorv-)?MD5 [0-9.]+": / && / 625x/ {print $1; exit}')
  [[ -n "$window" ]] && break
  sleep 0.1
done
if [[ -z "$window" ]]; then
  echo "screenshot.sh: the program's window never appeared" >&2
  exit 1
fi
# Drawn once it is mapped and has handled its first paint.
sleep 1
# The whole screen, trimmed to what the program shows: its window and any box in front of it.
import -window root -trim +repage "$output"
size=$(identify -format '%wx%h' "$output")
if [[ $size != 6[0-9][0-9]x[0-9][0-9][0-9] ]]; then
  rm -f "$output"
  echo "screenshot.sh: the picture is $size, not the window" >&2
  exit 1
fi
echo "Screenshot: $output ($size)"
