#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as most GNOME and KDE users now start it: natively on Wayland (Qt's wayland
# platform, never X11 through XWayland), under a headless Weston of our own. Read from the
# protocol the program speaks: its window is shown with its title, and a digest of the file on
# the command line ends in the box, a window of its own over the first.
# Usage: wayland_start_test.sh PROGRAM VERSION. Skipped (77) only when Weston cannot start.
set -euo pipefail
program=$1
version=$2
folder=$(mktemp -d)
weston=
pid=
trap '[[ -n $pid ]] && kill $pid 2>/dev/null; [[ -n $weston ]] && kill $weston 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT

skip() {
  echo "SKIP: Weston cannot start here: $1" >&2
  [[ -f $folder/weston.log ]] && cat "$folder/weston.log" >&2
  exit 77
}
command -v weston >/dev/null || skip "weston is not installed (Debian's weston)"

# The compositor's runtime folder is private to it and to us, as the session's would be.
export XDG_RUNTIME_DIR=$folder/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
mkdir "$folder/home"
unset DISPLAY WAYLAND_SOCKET
export WAYLAND_DISPLAY=zorv-test
# Bounded in time as well, should this script itself be killed before its trap can run.
HOME=$folder/home timeout 110 weston --backend=headless-backend.so --use-pixman --no-config --idle-time=0 \
  --socket="$WAYLAND_DISPLAY" >"$folder/weston.log" 2>&1 &
weston=$!
for _ in $(seq 200); do
  [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] && break
  kill -0 "$weston" 2>/dev/null || skip "it ended at its start"
  sleep 0.05
done
[[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || skip "no socket after 10 s"

printf abc >"$folder/abc.txt"
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client timeout 60 "$program" /ENGLISH "$folder/abc.txt" \
  2>"$folder/protocol.log" &
pid=$!
# The box's window comes once the digest is done.
for _ in $(seq 600); do
  grep -q 'set_title("Information")' "$folder/protocol.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done

fail() {
  echo "FAIL: $1" >&2
  grep -E 'xdg_toplevel|error|qt\.' "$folder/protocol.log" | head -40 >&2 || true
  exit 1
}
grep -q 'could not\|Could not' "$folder/protocol.log" && fail "Qt could not use the wayland platform"
# The window: an xdg toplevel titled as the program at rest, given a buffer by Weston's configure.
window=$(sed -n "s/.*-> \(xdg_toplevel@[0-9]*\)\.set_title(\"Zorv-MD5 $version\")$/\1/p" "$folder/protocol.log" | head -1)
[[ -n $window ]] || fail "no window titled \"Zorv-MD5 $version\""
grep -q "^\[ *[0-9.]*\] $window\.configure(" "$folder/protocol.log" || fail "Weston never configured the window"
# The box: another toplevel, whose parent is the window, titled as the end of a digest tells.
box=$(sed -n 's/.*-> \(xdg_toplevel@[0-9]*\)\.set_title("Information")$/\1/p' "$folder/protocol.log" | head -1)
[[ -n $box ]] || fail "no box after the digest"
grep -q -- "-> $box\.set_parent($window)" "$folder/protocol.log" || fail "the box is not the window's"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the box open"
echo "ok: the window ($window) and the digest's box ($box) on Wayland"
