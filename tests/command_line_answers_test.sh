#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --help and --version (-h, -v) answer on standard output in the program's language and exit 0
# without a window: with no display at all, a window could not even start.
set -euo pipefail
program=$1
version=$2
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

check "Zorv-MD5 $version" "$program" --version
check "Zorv-MD5 $version" "$program" -v
check "Usage: zorv-md5 [/SWEDISH | /ENGLISH] [FILE]" env LC_ALL=C "$program" --help
check "Användning: zorv-md5 [/SWEDISH | /ENGLISH] [FIL]" env LC_ALL=C "$program" /SWEDISH -h
check "Användning: zorv-md5 [/SWEDISH | /ENGLISH] [FIL]" env LC_ALL=sv_SE.UTF-8 "$program" --help
check "Usage: zorv-md5 [/SWEDISH | /ENGLISH] [FILE]" env LC_ALL=sv_SE.UTF-8 "$program" /english --help
# The help names every option, those of making a list too, in both languages.
for language in /ENGLISH /SWEDISH; do
  help=$(run "$program" "$language" --help)
  for option in --check --ignore-missing --quiet --status --strict --warn --check-window --sum --binary --text --tag \
                --zero --recursive --sum-window --help --version; do
    grep -qE -- "^ +(-[a-z], )?$option( |\$)" <<<"$help" || { echo "FAIL: $language --help does not name $option" >&2; exit 1; }
  done
done
# An answer that cannot be written is told on standard error with status 1, as md5sum tells it.
unwritten() {  # expected standard error, then the arguments; standard output closed or full
  local expected=$1 redirection status error
  shift
  for redirection in closed full; do
    status=0
    if [[ $redirection == closed ]]; then
      error=$(LC_ALL=C run "$program" "$@" 2>&1 >&-) || status=$?
    else
      error=$(LC_ALL=C run "$program" "$@" 2>&1 >/dev/full) || status=$?
    fi
    [[ $redirection == full ]] && expected=${expected/Bad file descriptor/No space left on device}
    if [[ $status != 1 || $error != "$expected" ]]; then
      echo "FAIL: $* with standard output $redirection: exit $status and: $error" >&2
      exit 1
    fi
  done
}
unwritten "zorv-md5: write error: Bad file descriptor" --help
unwritten "zorv-md5: write error: Bad file descriptor" --version
unwritten "zorv-md5: skrivfel: Bad file descriptor" /SWEDISH -h
# Without a display the program says so in its language and exits 1, where Qt would abort.
no_display() {  # expected first line of standard error, then the environment and arguments
  local expected=$1 status=0 error
  shift
  error=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1 >/dev/null) || status=$?
  if [[ $status != 1 || $(grep -m 1 '^zorv-md5:' <<<"$error") != "$expected" ]]; then
    echo "FAIL: without a display, exit $status and: $error" >&2
    exit 1
  fi
}
english="zorv-md5: no display was found. The program needs a graphical desktop: start it from the"
swedish="zorv-md5: ingen skärm hittades. Programmet behöver ett grafiskt skrivbord: starta det från"
no_display "$english" LC_ALL=C "$program" "$program"
no_display "$swedish" LC_ALL=C "$program" /SWEDISH
# A command line that asks for no mode is the window's, whatever else it holds: nothing refused.
no_display "$english" LC_ALL=C "$program" -SWEDISH
no_display "$english" LC_ALL=C "$program" -x --foo -cq --tag -- -c
# A display named but out of reach: Qt's own start fails.
no_display "$english" LC_ALL=C DISPLAY=:379 "$program"
no_display "$swedish" LC_ALL=sv_SE.UTF-8 QT_QPA_PLATFORM=xcb DISPLAY=:379 "$program"
echo "command-line answers ok"
