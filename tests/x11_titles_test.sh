#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Window titles as the window manager reads them (_NET_WM_NAME) on a real X server, where
# offscreen tests cannot look: the progress caption, the box and the window at rest, each
# exactly its caption, in the language of the switch; and Escape typed on the keyboard stops a
# digest, back to the title at rest with no box. Usage: x11_titles_test.sh PROGRAM VERSION
set -euo pipefail
program=$1
version=$2
folder=$(mktemp -d)
pid=
server=
trap '[[ -n $pid ]] && kill $pid 2>/dev/null; [[ -n $server ]] && kill $server 2>/dev/null; rm -rf "$folder"' EXIT

source "$(dirname "$0")/x11_server.sh"
start_x11_server "$folder"
# Sparse, so it reads slowly enough to catch the progress caption.
truncate -s 512M "$folder/big.iso"

# The id of the first window whose WM_NAME matches the pattern, waiting up to 20 s for it.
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

net_wm_name() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

expect_title() {  # pattern of WM_NAME, exact _NET_WM_NAME expected (a regular expression)
  local id name
  id=$(find_window "0x[0-9a-f]+ \"$1")
  name=$(net_wm_name "$id")
  if ! [[ $name =~ ^$2$ ]]; then
    echo "FAIL: the window manager reads \"$name\" where \"$2\" was expected" >&2
    exit 1
  fi
  echo "ok: $name"
}

for language in ENGLISH SWEDISH; do
  title="Zorv-MD5 ${version//./\\.}"
  [[ $language == SWEDISH ]] && title="MD5 ${version//./\\.}"
  # Qt's own option "-style" takes the next argument as its value; the program still reads the
  # switch, since it reads the command line as given.
  QT_QPA_PLATFORM=xcb "$program" -style "/$language" "$folder/big.iso" &
  pid=$!
  expect_title "$title - [0-9]+ %\\.\\.\\." "$title - [0-9]+ %\\.\\.\\."
  expect_title "Information" "Information"
  expect_title "$title\": \\(\"zorv-md5\"" "$title"  # the window itself, not Qt's 1x1 leader
  kill $pid
  wait $pid 2>/dev/null || true
  pid=
done

# A file named like Qt's own option is the window's file, never Qt's: its digest's box comes.
: >"$folder/-reverse"
(cd "$folder" && QT_QPA_PLATFORM=xcb exec "$program" /ENGLISH -reverse) &
pid=$!
expect_title "Information" "Information"
kill $pid
wait $pid 2>/dev/null || true
pid=

# Escape, as typed (XTEST), during a digest: the title comes back and no box appears.
truncate -s 16G "$folder/huge.iso"
QT_QPA_PLATFORM=xcb "$program" /ENGLISH "$folder/huge.iso" &
pid=$!
window=$(find_window "0x[0-9a-f]+ \"Zorv-MD5 ${version//./\\.} - [0-9]+ %\\.\\.\\.\"")
timeout 20 xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 100); do
  [[ $(net_wm_name "$window") == "Zorv-MD5 $version" ]] && break
  sleep 0.05
done
[[ $(net_wm_name "$window") == "Zorv-MD5 $version" ]] || { echo "FAIL: Escape left the title at $(net_wm_name "$window")" >&2; exit 1; }
sleep 1
if xwininfo -root -tree | grep -q '"Information"'; then
  echo "FAIL: a box appeared after Escape" >&2
  exit 1
fi
kill -0 "$pid" || { echo "FAIL: the program ended on Escape" >&2; exit 1; }
echo "ok: Escape stopped the digest"
kill $pid
wait $pid 2>/dev/null || true
pid=
