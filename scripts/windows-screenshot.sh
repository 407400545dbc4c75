#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The screenshot of the Windows program for the README (docs/window-windows.png), after
# scripts/build-windows.sh: the program under Wine in a Wine desktop of its own on Xvfb, which
# draws the window's frame as Windows does, with the installer digested and its signature file
# loaded ("OK!"), and the text "abc" compared with its digest.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(ZorvMD5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=build-windows/zorv-md5-$version-setup.exe
[[ -f build-windows/zorv-md5.exe && -f $setup ]] || { echo "run scripts/build-windows.sh first" >&2; exit 1; }

folder=$(mktemp -d)
server=
trap 'wineserver -k 2>/dev/null || true; [[ -n $server ]] && kill "$server" 2>/dev/null; rm -rf "$folder"' EXIT
source tests/x11_server.sh
start_x11_server "$folder"
export WINEPREFIX=$folder/prefix HOME=$folder/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME" "$folder/files"
wineboot --init >/dev/null 2>&1
wineserver -w
# The glyphs of the frame's buttons, which this Wine finds only among the prefix's fonts.
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

cp "$setup" "$folder/files/"
name=$(basename "$setup")
md5sum "$setup" | cut -c1-32 | tr a-f A-F | tr -d '\n' >"$folder/files/$name.MD5"
program=$(realpath build-windows/zorv-md5.exe)
(cd "$folder/files" && exec wine explorer /desktop=Zorv-MD5,700x400 "$program" /ENGLISH "$name" >/dev/null 2>&1) &

# Inside a Wine desktop the program's windows are not X windows: its steps are given time.
for _ in $(seq 100); do
  desktop=$(xdotool search --onlyvisible --name '^Zorv-MD5 - Wine desktop$' 2>/dev/null | head -n 1) && [[ -n $desktop ]] && break
  sleep 0.1
done
[[ -n $desktop ]] || { echo "no Wine desktop" >&2; exit 1; }
sleep 4
# A click on the box that tells the time the digest took (in the middle) makes it active.
xdotool mousemove --window "$desktop" 350 200 click 1
sleep 0.5
xdotool key Return
sleep 1
xdotool key F5      # the signature file into the expected value: "OK!"
sleep 1
xdotool key Tab a b c Tab Tab $(printf abc | md5sum | cut -c1-32 | tr a-f A-F | sed 's/./& /g')
sleep 1
# The window and its frame, without the desktop's background around it.
import -window "$desktop" "$folder/desktop.png"
convert "$folder/desktop.png" -bordercolor "$(convert "$folder/desktop.png" -format '%[pixel:p{0,0}]' info:)" -border 1 \
  -trim +repage docs/window-windows.png
echo "docs/window-windows.png: $(identify -format '%wx%h' docs/window-windows.png)"
