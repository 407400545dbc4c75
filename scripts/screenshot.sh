#!/usr/bin/env bash
# Starts the built program on the current X display, waits for its window, saves a screenshot
# of it to FILE and ends the program. Usage: screenshot.sh FILE [ARGUMENTS...]
set -euo pipefail
output=$1
shift
build/src/main/zorv-md5 "$@" &
program=$!
for _ in $(seq 50); do
  # The program's own top-level window: the one with the title that is 625 pixels wide.
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"(Zorv-)?MD5 1.20"/ && / 625x/ {print $1; exit}')
  [[ -n "$window" ]] && break
  sleep 0.2
done
sleep 1
# The whole screen, trimmed to what the program shows: its window and any box in front of it.
import -window root -trim +repage "$output"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
echo "Screenshot: $output"
