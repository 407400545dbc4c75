#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zorv-md5 --check against md5sum -c on the same lists over a generated folder: the English
# standard output byte for byte, and the exit status, plain, --quiet and --status; then what
# md5sum has no counterpart for: Swedish, NAME.MD5, a list that is a FIFO or a folder, a list in
# another folder. Usage: list_check_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
export LC_ALL=C

# Files of many sizes and odd names (a line break, a backslash, a leading dash, quotes, a byte
# that is not UTF-8, a percent sign), in a subfolder too.
mkdir sub
names=(plain.iso "with space.txt" $'new\nline' 'back\slash' -dash "it's \"quoted\"" $'latin\xe5' '50%off' sub/inner.bin)
for i in $(seq 1 150); do names+=("file-$i.bin"); done
i=0
for name in "${names[@]}"; do
  head -c $(( (i * 7919) % 300000 )) /dev/urandom >"$name"
  i=$((i + 1))
done
md5sum -- "${names[@]}" >MD5SUMS
md5sum --tag -- plain.iso sub/inner.bin >>MD5SUMS
{
  echo "# a comment"
  echo
  echo "this line is garbage"
  sha256sum plain.iso  # another hash's line: not an MD5 line
  echo "d41d8cd98f00b204e9800998ecf8427e  missing.bin"
  echo "00000000000000000000000000000000 *plain.iso"
} >>MD5SUMS
sed 's/$/\r/' MD5SUMS >CRLF.md5sum

compare() {  # the list, then options
  local list=$1 expected actual
  shift
  expected=$(md5sum -c "$@" "$list" 2>/dev/null; echo "status $?")
  actual=$("$program" --check "$@" "$list" 2>/dev/null; echo "status $?")
  if [[ $expected != "$actual" ]]; then
    echo "FAIL: zorv-md5 --check $* $list differs from md5sum -c:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
  fi
}
for list in MD5SUMS CRLF.md5sum; do
  compare "$list"
  compare "$list" --quiet
  compare "$list" --status
done
# All good: status 0 from both.
md5sum -- "${names[@]}" >GOOD
compare GOOD
[[ $("$program" -c GOOD >/dev/null 2>&1; echo $?) == 0 ]]

# The warnings carry the program's name; in Swedish the lines are Swedish.
# (Each output is taken whole before it is searched: grep -q would end the pipe early.)
warnings=$("$program" -c MD5SUMS 2>&1 >/dev/null || true)
grep -qx "zorv-md5: WARNING: 2 lines are improperly formatted" <<<"$warnings"
swedish=$("$program" /SWEDISH -c MD5SUMS 2>/dev/null || true)
grep -qx "missing.bin: MISSLYCKADES att öppna eller läsa" <<<"$swedish"
swedish_warnings=$("$program" /SWEDISH -c MD5SUMS 2>&1 >/dev/null || true)
grep -qx "zorv-md5: VARNING: 1 beräknad kontrollsumma stämde INTE" <<<"$swedish_warnings"

# A list elsewhere: its names are taken from its own folder.
elsewhere=$(cd / && "$program" -c "$folder/GOOD")
[[ $(head -n 1 <<<"$elsewhere") == "plain.iso: OK" ]]

# The program's own NAME.MD5: 32 upper-case digits, no name, no line end.
printf '%s' "$(md5sum plain.iso | cut -c1-32 | tr a-f A-F)" >plain.iso.MD5
[[ $("$program" -c plain.iso.MD5) == "plain.iso: OK" ]]

# Lists that would never end, and a folder: refused at once.
mkfifo fifo.md5
status=0
timeout 10 "$program" -c fifo.md5 2>/dev/null || status=$?
[[ $status == 1 ]] || { echo "FAIL: a FIFO as a list ended with $status" >&2; exit 1; }
[[ $("$program" -c sub 2>&1) == "zorv-md5: sub: It is not a regular file." ]]
echo "list check ok"
