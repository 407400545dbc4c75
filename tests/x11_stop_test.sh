#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program ends while its read is stalled, on a real X server and the tests' own file system:
# the main window after Ctrl+Q typed, and the main window, the list window (--check-window) and the
# make-list window (--sum-window), which have no key that closes them, after another client
# destroys the window (xdotool windowclose, which destroys rather than asks). Each event, then the state after it: the process has exited.
# Usage: x11_stop_test.sh PROGRAM STALL_FS. Exit status 77 (skipped) where FUSE cannot mount.
set -euo pipefail
program=$1
stall_fs=$2
folder=$(mktemp -d)
pid=
fs=
server=
# Every step runs whatever the one before did: a failed step here would end the trap (errexit) and
# leave the file system and the X server holding CTest's output.
finish() {
  [[ -z $pid ]] || kill "$pid" 2>/dev/null || true
  if [[ -n $fs ]]; then
    echo go >"$folder/mount/.release" 2>/dev/null || true
    fusermount3 -u "$folder/mount" 2>/dev/null || fusermount3 -uz "$folder/mount" 2>/dev/null || true
    wait "$fs" 2>/dev/null || true
  fi
  [[ -z $server ]] || kill "$server" 2>/dev/null || true
  rm -rf "$folder"
}
trap finish EXIT

mkdir "$folder/files" "$folder/mount"
truncate -s 4M "$folder/files/stalled.iso"
echo "b5cfa9d6c8febd618f91ac2843d50a1c  stalled.iso" >"$folder/files/stalled.md5"
# The make-list window's folder: a link to the stalled file, and the list would be written there.
mkdir "$folder/sums"
ln -s "$folder/mount/stalled.iso" "$folder/sums/stalled.iso"
exec 4>"$folder/events"
"$stall_fs" "$folder/files" 4 "$folder/mount" 2>"$folder/stall_fs.log" &
fs=$!

# Waits up to 20 s until the file system has told `count` events that match the pattern.
wait_event() {
  for _ in $(seq 400); do
    (($(grep -c "$2" "$folder/events" || true) >= $1)) && return 0
    kill -0 "$fs" 2>/dev/null || break
    sleep 0.05
  done
  return 1
}
if ! wait_event 1 '^mounted'; then
  echo "SKIP: no FUSE mount here:" >&2
  cat "$folder/stall_fs.log" >&2
  fs=
  exit 77
fi

source "$(dirname "$0")/x11_server.sh"
start_x11_server "$folder"

find_window() {
  for _ in $(seq 200); do
    local id
    id=$(xwininfo -root -tree | awk -v pattern="$1" '$0 ~ pattern {print $1; exit}')
    [[ -n $id ]] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window titled like $1" >&2
  return 1
}

stalls=0
for row in "main window, ctrl+q" "main window, windowclose" "list window, windowclose" "make-list window, windowclose"; do
  window_kind=${row%%, *}
  event=${row#*, }
  echo "stalled.iso $((1 << 20))" >"$folder/mount/.stall"
  if [[ $window_kind == "main window" ]]; then
    QT_QPA_PLATFORM=xcb "$program" /ENGLISH "$folder/mount/stalled.iso" &
    title='0x[0-9a-f]+ "Zorv-MD5 [^"]* - [0-9]+ %\.\.\."'
  elif [[ $window_kind == "list window" ]]; then
    QT_QPA_PLATFORM=xcb "$program" /ENGLISH --check-window "$folder/mount/stalled.md5" &
    title='0x[0-9a-f]+ "Zorv-MD5 [^"]* - stalled\.md5"'
  else
    QT_QPA_PLATFORM=xcb "$program" /ENGLISH --sum-window "$folder/sums" &
    title='0x[0-9a-f]+ "Zorv-MD5 [^"]* - sums"'
  fi
  pid=$!
  stalls=$((stalls + 1))
  wait_event $stalls '^stalled stalled.iso' || { echo "FAIL ($row): the read never stalled" >&2; exit 1; }
  window=$(find_window "$title")
  case $event in
    ctrl+q)
      timeout 20 xdotool windowfocus --sync "$window"
      xdotool key ctrl+q
      ;;
    windowclose) xdotool windowclose "$window" ;;
  esac
  # The state after the event, with the read still stalled: the program has ended.
  for _ in $(seq 400); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL ($row): the program lives on while its read is stalled" >&2
    exit 1
  fi
  wait "$pid" || { echo "FAIL ($row): the program ended with status $?" >&2; exit 1; }
  pid=
  echo go >"$folder/mount/.release"
  [[ ! -e $folder/sums/MD5SUMS ]] || { echo "FAIL ($row): a list was written" >&2; exit 1; }
  echo "ok: $row ended the program during a stalled read"
done
