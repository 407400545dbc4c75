#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshots under Xvfb (after a build): the window in both languages, and in
# docs/screenshots/ the window with a digest compared, the list window and the make-list window,
# each in English and Swedish, under the light default and under Adwaita-dark (Qt's GTK platform
# theme).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=$root/build/src/main/zorv-md5
mkdir -p docs docs/screenshots
for language in ENGLISH SWEDISH; do
  xvfb-run -a -s "-screen 0 800x500x24" bash scripts/screenshot.sh "docs/window-${language,,}.png" "/$language"
done

source tests/x11_server.sh
scratch=$(mktemp -d)
server=
pid=
trap 'kill $pid $server 2>/dev/null || true; rm -rf "$scratch"' EXIT
start_x11_server "$scratch"
# Nothing of the user's own: a home of its own, so Qt's settings and the theme's caches stay here.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache
mkdir -p "$HOME" "$scratch/Downloads/a folder.iso"
cd "$scratch/Downloads"
printf 'abc\n' >notes.txt
printf abc >debian.iso
printf abd >download.iso
printf abc >'release notes, version 2 (final).txt'
cat >MD5SUMS <<'EOF'
900150983cd24fb0d6963f7d28e17f72  debian.iso
900150983cd24fb0d6963f7d28e17f72  download.iso
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  image.sha256
900150983cd24fb0d6963f7d28e17f72  missing.iso
900150983cd24fb0d6963f7d28e17f72  a folder.iso
900150983cd24fb0d6963f7d28e17f72  release notes, version 2 (final).txt
EOF
# What the make-list window lists: files in two folders, a dangling link that cannot be read and
# a FIFO that is skipped.
mkdir -p "$scratch/Pictures/2026 summer"
printf abc >"$scratch/Pictures/beach.jpg"
printf abd >"$scratch/Pictures/2026 summer/harbour at dusk, from the ferry.jpg"
printf abe >"$scratch/Pictures/2026 summer/lighthouse.jpg"
ln -s ../Archive/old.jpg "$scratch/Pictures/old.jpg"
mkfifo "$scratch/Pictures/camera import"

# shoot FILE SCHEME TITLE ARGUMENT...: the program's window of that title (a regular
# expression), after `act` has run on it when set.
shoot() {
  local file=$1 scheme=$2 title=$3 window= x y
  shift 3
  local theme=()
  [[ $scheme == dark ]] && theme=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark)
  env "${theme[@]}" QT_QPA_PLATFORM=xcb LANG=C "$program" "$@" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do
    window=$(xwininfo -root -tree | awk -v title="$title" '{line = $0; sub(/^ *0x[0-9a-f]+ /, "", line)}
      line ~ ("^\"" title "\": ") && index(line, "(\"zorv-md5\"") {print $1; exit}')
    [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "readme-screenshots.sh: no window for $*" >&2; exit 1; }
  sleep 1.5  # mapped, painted, and a list checked
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
  if declare -F act >/dev/null; then act "$window" "$x" "$y"; fi
  import -window "$window" "$root/docs/screenshots/$file.png"
  # Small: the few colours of a window.
  convert "$root/docs/screenshots/$file.png" -dither None -colors 128 "PNG8:$root/docs/screenshots/$file.png"
  kill $pid
  wait $pid 2>/dev/null || true
  pid=
  echo "Screenshot: docs/screenshots/$file.png"
}

# The file's digest (its box closed with Enter), then "abc" in the memo and both expected digests
# typed in: "OK!" on both sides. The menu bar is 18 pixels high; the fields as the layout places them.
act() {
  local window=$1 x=$2 y=$3
  local box
  box=$(xwininfo -root -tree | awk '/ "Information": \("zorv-md5"/ {print $1; exit}')
  [[ -n $box ]] || { echo "readme-screenshots.sh: the digest's box never appeared" >&2; exit 1; }
  xdotool windowfocus --sync "$box" key Return
  sleep 0.5
  xdotool mousemove $((x + 460)) $((y + 18 + 70)) click 1 type --delay 10 abc
  xdotool mousemove $((x + 460)) $((y + 18 + 203)) click 1 type --delay 5 900150983cd24fb0d6963f7d28e17f72
  xdotool mousemove $((x + 160)) $((y + 18 + 203)) click 1 type --delay 5 0BEE89B07A248E27C83FC3D5951213C1
  xdotool mousemove 0 0
  sleep 0.5
}
for scheme in light dark; do
  shoot "window-english-$scheme" $scheme 'Zorv-MD5 [0-9.]+' /ENGLISH notes.txt
  shoot "window-swedish-$scheme" $scheme 'MD5 [0-9.]+' /SWEDISH notes.txt
done
unset -f act
for scheme in light dark; do
  shoot "list-english-$scheme" $scheme 'Zorv-MD5 [0-9.]+ - MD5SUMS' /ENGLISH --check-window MD5SUMS
  shoot "list-swedish-$scheme" $scheme 'MD5 [0-9.]+ - MD5SUMS' /SWEDISH --check-window MD5SUMS
done
# Each shot writes the folder's MD5SUMS: taken away again, so that the next asks nothing.
for scheme in light dark; do
  shoot "make-list-english-$scheme" $scheme 'Zorv-MD5 [0-9.]+ - Pictures' /ENGLISH --sum-window "$scratch/Pictures"
  rm "$scratch/Pictures/MD5SUMS"
  shoot "make-list-swedish-$scheme" $scheme 'MD5 [0-9.]+ - Pictures' /SWEDISH --sum-window "$scratch/Pictures"
  rm "$scratch/Pictures/MD5SUMS"
done
