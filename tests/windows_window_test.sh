#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program under Wine, in a real window on Xvfb: one table of rows, each an action
# (start the program, keys typed on the keyboard, the verb chosen as Explorer chooses it, a
# command run) and what the window, the registry or the files show after it. Titles are read as
# X11 shows them, the comparison's "OK!" and "N/A" by their colours in the window's own pixels,
# a digest by the signature file that F5 writes; digests, lists and verdicts are checked against
# coreutils' md5sum, sha256sum, sha512sum and b2sum. Then the installer: a silent install, the program
# from Program Files, and a silent uninstall that leaves nothing behind.
# Usage: windows_window_test.sh BUILD_FOLDER VERSION (scripts/build-windows.sh made the folder).
set -euo pipefail
build=$(realpath "$1")
version=$2
program=$build/zorv-md5.exe
console_program=$build/zorv-md5.com
setup=$build/zorv-md5-$version-setup.exe
windows_start=$build/tests/windows_start.exe

folder=$(mktemp -d)
server=
trap 'wineserver -k 2>/dev/null || true; [[ -n $server ]] && kill "$server" 2>/dev/null; rm -rf "$folder"' EXIT
source "$(dirname "$0")/x11_server.sh"
start_x11_server "$folder"

# Wine's prefix and a home of its own, without its menu builder (which writes into the home's
# XDG folders) and without Mono and Gecko, which nothing here needs.
export WINEPREFIX=$folder/prefix HOME=$folder/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
mkdir -p "$HOME"
wineboot --init >/dev/null 2>&1
wineserver -w

files=$folder/files
mkdir -p "$files/tree/sub"
truncate -s 1G "$files/big.iso"  # long enough to see the percentage in the title
printf 'a file whose name holds spaces\n' >"$files/a file with spaces.txt"
printf 'one\n' >"$files/tree/one.txt"
printf 'two\n' >"$files/tree/sub/two.txt"
printf 'svenska\n' >"$files/tree/sub/å.txt"
printf 'last\n' >"$files/tree/zz.txt"
upper_md5() { md5sum "$1" | cut -c1-32 | tr a-f A-F; }

step=""
fail() {
  echo "FAIL: $step: $*" >&2
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo "  visible: $(xdotool getwindowname "$id") $(xdotool getwindowgeometry "$id" | tr '\n' ' ')" >&2
  done
  import -window root "$folder/failed.png" 2>/dev/null && cp "$folder/failed.png" "$build/windows-test-failed.png" || true
  exit 1
}
# Polls until the command succeeds, for up to 60 s.
wait_for() {
  local i
  for ((i = 0; i < 600; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Windows are the program's when visible and titled as its main window or one of its boxes.
main_title='(Zorv-)?MD5 [0-9.]+( - [0-9]+ %\.\.\.)?'
box_titles='Information|Fel|Error|Bekräfta|Confirm|Zorv-MD5'
visible_window() { xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -n 1; }
title_is() {
  local id
  id=$(visible_window "$main_title") && [[ -n $id ]] && [[ $(xdotool getwindowname "$id") =~ ^$1$ ]]
}
box_is() { [[ -n $(visible_window "$1") ]]; }
no_box() { [[ -z $(visible_window "$box_titles") ]]; }
no_main_window() { [[ -z $(visible_window "$main_title") ]]; }

# Pixels of one colour in the status label of a column (the left one digests the file, the
# right one the text): lblStatus and lblTextStatus lie at x 24 and 328 of the client area, 232
# to 252 from its top, which is the window's height less the client's 289 (the menu bar above it).
status_pixels() {
  local column=$1 colour=$2 id geometry width height x
  id=$(visible_window "$main_title")
  [[ -n $id ]] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$([[ $column == left ]] && echo 24 || echo 328)
  import -window "$id" png:- 2>/dev/null | convert - -crop "97x20+$x+$((HEIGHT - 289 + 232))" +repage txt:- | grep -ci "#$colour" || true
}
status_is() {  # left|right match|mismatch|neutral
  local green maroon
  green=$(status_pixels "$1" 008000)
  maroon=$(status_pixels "$1" 800000)
  case $2 in
    match) ((green > 5 && maroon == 0)) ;;
    mismatch) ((maroon > 5 && green == 0)) ;;
    neutral) ((green == 0 && maroon == 0)) ;;
  esac
}

file_holds() { [[ -f $1 ]] && [[ $(cat "$1") == "$2" ]]; }

# The registry as reg.exe lists it: every key beneath the one named, with every value, its
# type and its data, blank lines left out.
registry() { wine reg query "$1" /s 2>/dev/null | tr -d '\r' | sed '/^$/d'; }
registry_is() { [[ $(registry "$1") == "$2" ]]; }
registry_lacks() { ! wine reg query "$1" >/dev/null 2>&1; }

keys_to() {  # TITLE KEY...: keys typed into the window of that title
  local id
  id=$(visible_window "$1")
  [[ -n $id ]] || fail "no window titled $1"
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key --delay 30 "$@"
}
no_window() { [[ -z $(visible_window "$1") ]]; }

# Keys go to the box when one is shown, else to the main window.
keys() {
  local id
  id=$(visible_window "$box_titles")
  [[ -n $id ]] || id=$(visible_window "$main_title")
  [[ -n $id ]] || fail "no window to type into"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key --delay 30 "$@"
}

# The locale is Wine's from LC_ALL: C.UTF-8 is Windows' 1033, sv_SE.UTF-8 its 1053 and
# sv_FI.UTF-8 its 2077, which Wine reads even where the C library has no such locale (it then
# reads file names as ASCII: the fixtures with other names are used under C.UTF-8 only).
start() {  # [VARIABLE=VALUE]... [ARGUMENT]...: the program in the folder of the fixtures
  local environment=()
  while [[ ${1:-} == *=* ]]; do environment+=("$1"); shift; done
  (cd "$files" && exec env "${environment[@]}" wine "$running" "$@" >>"$folder/program.log" 2>&1) &
}

verb_command() {
  local path=$running
  [[ $path == [A-Z]:\\* ]] || path=$(winepath -w "$path")
  printf '"%s" "%%1"' "$path"
}
verb_registry() {  # CAPTION
  printf 'HKEY_CLASSES_ROOT\\*\\shell\\MD5\n    (Default)    REG_SZ    %s\nHKEY_CLASSES_ROOT\\*\\shell\\MD5\\command\n    (Default)    REG_SZ    %s' \
    "$1" "$(verb_command)"
}

# One row: the action, then what must show. Each is a command line of this script's functions.
run_table() {
  local row action expectation
  for row in "$@"; do
    action=${row%%|*}
    expectation=${row#*|}
    step="$action |$expectation"
    eval "$action" || fail "the action failed"
    eval "wait_for $expectation" || fail "not shown"
    echo "ok: $step"
  done
}

running=$program
big=$(upper_md5 "$files/big.iso")
spaces=$(upper_md5 "$files/a file with spaces.txt")
# md5 of the text "abc", and of the memo's text in Swedish below ("åäö" in Latin-1)
abc=900150983CD24FB0D6963F7D28E17F72
aao=$(printf '\345\344\366' | md5sum | cut -c1-32)

run_table \
  "start LC_ALL=C.UTF-8 big.iso | title_is 'Zorv-MD5 $version - [0-9]+ %\.\.\.'" \
  ": | box_is Information" \
  "keys Return | title_is 'Zorv-MD5 $version'" \
  ": | no_box" \
  ": | status_is left neutral" \
  "keys F5 | file_holds '$files/big.iso.MD5' $big" \
  "keys ctrl+q | no_main_window" \
  "start LC_ALL=C.UTF-8 big.iso | box_is Information" \
  "keys Return | no_box" \
  "keys F5 | status_is left match" \
  "keys BackSpace | status_is left neutral" \
  "keys 0 | status_is left mismatch" \
  "keys Tab a b c | status_is right neutral" \
  "keys Tab Tab $(sed 's/./& /g' <<<"$abc") | status_is right match" \
  "keys BackSpace 0 | status_is right mismatch" \
  "keys alt+f a | box_is Information" \
  ": | registry_is 'HKCR\\*\\shell\\MD5' \"\$(verb_registry 'Zorv-&MD5!')\"" \
  "keys Return | no_box" \
  "keys alt+f r | box_is Information" \
  ": | registry_lacks 'HKCR\\*\\shell\\MD5'" \
  "keys Return | no_box" \
  "keys ctrl+q | no_main_window" \
  "start LC_ALL=sv_SE.UTF-8 | title_is 'MD5 $version'" \
  "keys alt+a l | box_is Information" \
  ": | registry_is 'HKCR\\*\\shell\\MD5' \"\$(verb_registry '&MD5!')\"" \
  "keys Return | no_box" \
  "keys Tab Tab Tab Tab Tab aring adiaeresis odiaeresis Tab Tab $(sed 's/./& /g' <<<"${aao^^}") | status_is right match" \
  "keys ctrl+q | no_main_window" \
  "start LC_ALL=sv_FI.UTF-8 | title_is 'Zorv-MD5 $version'" \
  "keys ctrl+q | no_main_window" \
  "LC_ALL=sv_SE.UTF-8 wine '$windows_start' verb MD5 '$(winepath -w "$files/a file with spaces.txt")' | box_is Information" \
  ": | title_is 'MD5 $version'" \
  "keys Return | no_box" \
  "keys F5 | file_holds '$files/a file with spaces.txt.MD5' $spaces" \
  "keys alt+a t | box_is Information" \
  ": | registry_lacks 'HKCR\\*\\shell\\MD5'" \
  "keys Return | no_box" \
  "keys ctrl+q | no_main_window"

# --check and --sum on a small folder, of MD5 and of the SHA-2 algorithms: through zorv-md5.com,
# as a command prompt runs them, and through the .exe with its output redirected, as a script
# runs them. The lines and verdicts, byte for byte, and the exit status are those of coreutils'
# tool of the algorithm, its names with Windows' separator; lists that tool made are read too.
run() {  # exe|com ARGUMENT...
  local which=$1
  shift
  local status=0
  (cd "$files" && wine "$([[ $which == exe ]] && echo "$program" || echo "$console_program")" "$@") \
    >"$folder/out" 2>"$folder/err" || status=$?
  echo "$status" >"$folder/status"
}
holds_lines() { cmp -s "$1" <([[ -z $2 ]] || printf '%s\n' "$2"); }  # FILE LINES: exactly those
ran() {  # STATUS STANDARD_OUTPUT [STANDARD_ERROR]
  [[ $(cat "$folder/status") == "$1" ]] && holds_lines "$folder/out" "$2" || return 1
  [[ $# -lt 3 ]] || holds_lines "$folder/err" "$3"
}
# Started without a console or standard handles (a shortcut, the Run box), a command mode shows
# what it wrote in a box, with the icon of an error when its exit status is not 0 (the error
# icon is red, the information icon blue).
detached() { (cd "$files" && wine "$windows_start" detached "\"$(winepath -w "$program")\" $*"); }
box_icon() {  # information|error
  local id red
  id=$(visible_window Zorv-MD5)
  [[ -n $id ]] || return 1
  red=$(import -window "$id" png:- | convert - -fuzz 25% -fill black +opaque '#e02020' -fill white -opaque '#e02020' \
    -format '%[fx:round(mean*w*h)]' info:)
  if [[ $1 == error ]]; then ((red > 50)); else ((red == 0)); fi
}
listed=(tree/one.txt tree/sub/two.txt tree/sub/å.txt tree/zz.txt)
windows_names() { sed 's|/|\\|g'; }
# By algorithm: the lines of --sum, the list its tool makes (named as the algorithm's lists are,
# with Linux's separator), what its tool's --check writes, and then, one file changed, writes
# to standard output and to standard error.
algorithms=(md5 sha256 sha512 b2)
declare -A sums list checked failed failed_err
list=([md5]=linux.md5 [sha256]=SHA256SUMS [sha512]=SHA512SUMS [b2]=B2SUMS)
for algorithm in "${algorithms[@]}"; do
  sums[$algorithm]=$(cd "$files" && "${algorithm}sum" "${listed[@]}" | windows_names)
  (cd "$files" && "${algorithm}sum" "${listed[@]}" >"${list[$algorithm]}")
  checked[$algorithm]=$(cd "$files" && "${algorithm}sum" -c "${list[$algorithm]}")
done
(cd "$files" && md5sum "${listed[@]}" | windows_names >windows.md5)
# SHA256SUMS as PowerShell 5.1's ">" writes it (UTF-16 with its mark, CR LF), and after UTF-8's
# mark, as Out-File -Encoding utf8 writes it.
{ printf '\xff\xfe'; sed 's/$/\r/' "$files/SHA256SUMS" | iconv -f UTF-8 -t UTF-16LE; } >"$files/powershell.sha256"
{ printf '\xef\xbb\xbf'; cat "$files/SHA256SUMS"; } >"$files/marked.sha256"
# The make-list window's SHA256SUMS, and its MD5SUMS when asked for: names relative to the
# folder, with Windows' separator.
tree_sums() { (cd "$files/tree" && "$1sum" "${listed[@]#tree/}" | windows_names); }
tree_sha256=$(tree_sums sha256)
tree_md5=$(tree_sums md5)
printf 'changed\n' >>"$files/tree/zz.txt"
for algorithm in "${algorithms[@]}"; do
  failed[$algorithm]=$(cd "$files" && "${algorithm}sum" -c "${list[$algorithm]}" 2>"$folder/tool-err") || true
  failed_err[$algorithm]=$(sed "s/^${algorithm}sum:/zorv-md5:/" "$folder/tool-err")
done
printf 'last\n' >"$files/tree/zz.txt"

run_table \
  "run com --sum -r tree | ran 0 \"\${sums[md5]}\"" \
  "run com --sum -a sha256 -r tree | ran 0 \"\${sums[sha256]}\"" \
  "run exe --sum -a sha512 -r tree | ran 0 \"\${sums[sha512]}\"" \
  "run com --sum -a blake2b -r tree | ran 0 \"\${sums[b2]}\"" \
  "run exe --sum tree\\\\one.txt | ran 0 \"\$(head -n 1 <<<\"\${sums[md5]}\")\"" \
  "run exe --sum tree/sub/two.txt | ran 0 \"\$(cd '$files' && md5sum tree/sub/two.txt)\"" \
  "run exe --sum -a sha256 tree/sub/two.txt | ran 0 \"\$(cd '$files' && sha256sum tree/sub/two.txt)\"" \
  "run com --check windows.md5 | ran 0 \"\$(windows_names <<<\"\${checked[md5]}\")\"" \
  "run exe --check linux.md5 | ran 0 \"\${checked[md5]}\"" \
  "run com --check SHA256SUMS | ran 0 \"\${checked[sha256]}\"" \
  "run exe --check SHA512SUMS | ran 0 \"\${checked[sha512]}\"" \
  "run exe --check B2SUMS | ran 0 \"\${checked[b2]}\"" \
  "run com --check powershell.sha256 | ran 0 \"\${checked[sha256]}\"" \
  "run exe --check marked.sha256 | ran 0 \"\${checked[sha256]}\"" \
  "start LC_ALL=C.UTF-8 --sum-window tree | file_holds '$files/tree/SHA256SUMS' \"\$tree_sha256\"" \
  "keys_to 'Zorv-MD5 $version - tree' alt+F4 | no_window 'Zorv-MD5 $version - tree'" \
  "start LC_ALL=C.UTF-8 --sum-window -a md5 tree | file_holds '$files/tree/MD5SUMS' \"\$tree_md5\"" \
  "keys_to 'Zorv-MD5 $version - tree' alt+F4 | no_window 'Zorv-MD5 $version - tree'" \
  "printf 'changed\\n' >>'$files/tree/zz.txt' | true" \
  "run com --check linux.md5 | ran 1 \"\${failed[md5]}\" \"\${failed_err[md5]}\"" \
  "run com --check windows.md5 | ran 1 \"\$(windows_names <<<\"\${failed[md5]}\")\" \"\${failed_err[md5]}\"" \
  "run com --check SHA256SUMS | ran 1 \"\${failed[sha256]}\" \"\${failed_err[sha256]}\"" \
  "run exe --check SHA512SUMS | ran 1 \"\${failed[sha512]}\" \"\${failed_err[sha512]}\"" \
  "run com --check B2SUMS | ran 1 \"\${failed[b2]}\" \"\${failed_err[b2]}\"" \
  "run com --check no-such-list.md5 | ran 1 ''" \
  ": | grep -q '^zorv-md5: no-such-list.md5: ' '$folder/err'" \
  "detached --version | box_is Zorv-MD5" \
  ": | box_icon information" \
  "keys Return | no_box" \
  "detached --check no-such-list.md5 | box_is Zorv-MD5" \
  ": | box_icon error" \
  "keys Return | no_box"

# The installer, silently, as a deployment tool runs it; the program from Program Files; the
# silent uninstall, after which nothing of it is left.
installed=$(winepath -u 'C:\Program Files\Zorv-MD5')
start_menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Zorv-MD5.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorv-MD5'
is_installed() {
  [[ $(cd "$installed" && ls | sort | tr '\n' ' ') == "Apache-2.0.txt GPL-3.txt LGPL-3.txt LICENSE.txt OpenSSL-copyright.txt Qt-copyright.txt uninstall.exe zorv-md5.com zorv-md5.exe " ]] &&
    [[ -f $start_menu ]] &&
    registry "$uninstall_key" | grep -qx '    UninstallString    REG_SZ    "C:\\Program Files\\Zorv-MD5\\uninstall.exe"' &&
    registry "$uninstall_key" | grep -qx "    DisplayVersion    REG_SZ    $version" &&
    wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -qx 'Zorv-MD5|||Zorv-MD5'
}
nothing_left() {
  [[ ! -e $installed && ! -e $start_menu ]] && registry_lacks "$uninstall_key" && registry_lacks 'HKCR\*\shell\MD5'
}
uninstall() {
  wine 'C:\Program Files\Zorv-MD5\uninstall.exe' /S
  wineserver -w  # the uninstaller runs on from a copy of itself, so that it can delete itself
}

# The verb of another copy (the portable one, say) is that copy's: the uninstaller leaves it.
verb_kept() { [[ ! -e $installed && ! -e $start_menu ]] && registry_lacks "$uninstall_key" && registry_is 'HKCR\*\shell\MD5' "$(verb_registry 'Zorv-&MD5!')"; }
zip_holds() {
  [[ $(unzip -Z1 "$build/zorv-md5-$version-windows-x64.zip" | sort | tr '\n' ' ') == "Zorv-MD5/ Zorv-MD5/Apache-2.0.txt Zorv-MD5/GPL-3.txt Zorv-MD5/LGPL-3.txt Zorv-MD5/LICENSE.txt Zorv-MD5/OpenSSL-copyright.txt Zorv-MD5/Qt-copyright.txt Zorv-MD5/zorv-md5.com Zorv-MD5/zorv-md5.exe " ]]
}

run_table \
  ": | zip_holds" \
  "wine '$setup' /S | is_installed" \
  "running='C:\\Program Files\\Zorv-MD5\\zorv-md5.exe'; start LC_ALL=C.UTF-8 | title_is 'Zorv-MD5 $version'" \
  "keys alt+f a | box_is Information" \
  ": | registry_is 'HKCR\\*\\shell\\MD5' \"\$(verb_registry 'Zorv-&MD5!')\"" \
  "keys Return | no_box" \
  "keys ctrl+q | no_main_window" \
  "uninstall | nothing_left" \
  "wine '$setup' /S | is_installed" \
  "running=$program; start LC_ALL=C.UTF-8 | title_is 'Zorv-MD5 $version'" \
  "keys alt+f a | box_is Information" \
  "keys Return | no_box" \
  "keys ctrl+q | no_main_window" \
  "uninstall | verb_kept"

echo "Windows program under Wine: all rows passed"
