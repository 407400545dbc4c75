#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --help and --version (-h, -v) answer on standard output in the program's language and exit 0
# without a window: with no display at all, a window could not even start.
set -euo pipefail
program=$1
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@"; }

check() {  # expected first line, then the command
  local expected=$1 output
  shift
  output=$(run "$@") || { echo "FAIL: exit $? from: $*" >&2; exit 1; }
  if [[ $(head -n 1 <<<"$output") != "$expected" ]]; then
    echo "FAIL: $* printed: $(head -n 1 <<<"$output")" >&2
    exit 1
  fi
}

check "Zorv-MD5 1.20" "$program" --version
check "Zorv-MD5 1.20" "$program" -v
check "Usage: zorv-md5 [/SWEDISH | /ENGLISH] [FILE]" env LC_ALL=C "$program" --help
check "Användning: zorv-md5 [/SWEDISH | /ENGLISH] [FIL]" env LC_ALL=C "$program" /SWEDISH -h
check "Användning: zorv-md5 [/SWEDISH | /ENGLISH] [FIL]" env LC_ALL=sv_SE.UTF-8 "$program" --help
check "Usage: zorv-md5 [/SWEDISH | /ENGLISH] [FILE]" env LC_ALL=sv_SE.UTF-8 "$program" /english --help
echo "command-line answers ok"
