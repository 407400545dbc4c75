#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The list window on lists of 200,000 and 1,000,000 lines of missing files: the time until the
# window shows (goal: within 0.2 s) and the memory a row takes beyond its name (goal: under 100
# bytes). Usage: list_window_bench.sh LIST_WINDOW_BENCH [SCRATCH_FOLDER]
set -euo pipefail
bench=$(realpath "$1")
scratch=${2:-/tmp/zorv-md5-list-window-bench}
mkdir -p "$scratch"
cd "$scratch"
echo "Processor: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores;" \
     "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for lines in 200000 1000000; do
  [[ -f "list-$lines.md5" ]] ||
    awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) printf "d41d8cd98f00b204e9800998ecf8427e  missing-file-%07d.bin\n", i }' \
      >"list-$lines.md5"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" "list-$lines.md5" 2>/dev/null
done
