#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zorv-md5 --check against coreutils' md5sum -c, side by side over generated lists: standard
# output byte for byte, standard error (the program's name aside) and the exit status, for every
# option and every form of line; the same forms in lists of each other algorithm against its own
# tool (sha256sum -c, b2sum -c, ...) and against cksum -a ALGO --check; then what md5sum has no
# counterpart for or gets wrong (Swedish, NAME.MD5, write errors, each list's own parting, results
# written as each file ends).
# Usage: list_check_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
folder=$(mktemp -d)
work=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$folder" "$work"' EXIT
cd "$folder"
export LC_ALL=C
failures=0
compared=0

# The tool compared with (and its options, as cksum -a sha256), and the options this program is
# given before the arguments to read as it does.
peer=(md5sum)
ours=()
# Runs both with the same standard input and arguments; any difference is told and counted.
compare() {  # standard input ("<&-" for none), then the arguments after the program's name
  local input=$1 expected_status=0 actual_status=0
  shift
  if [[ $input == "<&-" ]]; then
    "${peer[@]}" "$@" <&- >"$work/expected.out" 2>"$work/expected.err" || expected_status=$?
    "$program" ${ours[@]+"${ours[@]}"} "$@" <&- >"$work/actual.out" 2>"$work/actual.err" || actual_status=$?
  else
    "${peer[@]}" "$@" <"$input" >"$work/expected.out" 2>"$work/expected.err" || expected_status=$?
    "$program" ${ours[@]+"${ours[@]}"} "$@" <"$input" >"$work/actual.out" 2>"$work/actual.err" || actual_status=$?
  fi
  same "$expected_status" "$actual_status" "$*"
}
same() {  # the two statuses, then what was run
  sed -i "s/^zorv-md5: /${peer[0]}: /; s/^Try 'zorv-md5 --help'/Try '${peer[0]} --help'/" "$work/actual.err"
  compared=$((compared + 1))
  if [[ $1 != "$2" ]] || ! cmp -s "$work/expected.out" "$work/actual.out" || ! cmp -s "$work/expected.err" "$work/actual.err"; then
    failures=$((failures + 1))
    echo "FAIL: zorv-md5 ${ours[*]} $3 differs from ${peer[*]} (exit $2, ${peer[0]} $1):" >&2
    diff <(cat -A "$work/expected.out") <(cat -A "$work/actual.out") >&2 || true
    diff <(cat -A "$work/expected.err") <(cat -A "$work/actual.err") >&2 || true
  fi
}

# Files of many sizes and odd names (a line break, a carriage return, a backslash, a leading
# dash, quotes, a colon, a byte that is not UTF-8, shell characters), in a subfolder too.
mkdir sub folder.iso
names=(plain.iso "with space.txt" $'new\nline' $'car\rriage' 'back\slash' -dash "it's" "it's \"quoted\"" $'latin\xe5'
       '50%off' 'x:y' '$HOME' '~tilde' 'a~' '{}' '{' '#hash' 'q?' sub/inner.bin)
for i in $(seq 1 60); do names+=("file-$i.bin"); done
i=0
for name in "${names[@]}"; do
  head -c $(( (i * 7919) % 300000 )) /dev/urandom >"$name"
  i=$((i + 1))
done
md5sum -- "${names[@]}" >GOOD
md5sum --tag -- plain.iso sub/inner.bin 'x:y' $'new\nline' >TAGGED
plain=$(md5sum plain.iso | cut -c1-32)
empty=d41d8cd98f00b204e9800998ecf8427e

# Every form of line, each in a list of its own after a proper line, and all of them in one.
forms=(
  "$plain  plain.iso"
  "$plain *plain.iso"
  "${plain^^}  plain.iso"
  "  $plain  plain.iso"
  "$plain  plain.iso"$'\r'
  "$plain  my file"
  "$plain  it's"
  "$plain  x:y"
  "$plain  "$'\377'
  "$plain  "$'\303\251'
  "$plain  "$'tab\there'
  "\\$plain  a\\nb"
  "\\$plain  a\\rb\\nc\\\\d"
  "\\$plain  a\\rb"
  "\\$plain  a\\tb"
  "\\$plain  ends\\"
  "$plain  "$'a\rb'
  "$plain  folder.iso"
  "$plain  missing.bin"
  "$plain  sub/missing.bin"
  "$empty  ''"
  "MD5 (plain.iso) = $plain"
  "MD5(plain.iso)=$plain"
  "MD5 (plain.iso) = $plain "
  "MD5  (plain.iso) = $plain"
  "MD5"$'\t'"(plain.iso) = $plain"
  "MD5 () = $empty"
  "MD5 (a) b) = $plain"
  "\\MD5 (a\\nb) = $plain"
  "md5 (plain.iso) = $plain"
  "SHA256 (plain.iso) = $plain"
  "$(sha256sum plain.iso)"
  "${plain}0  plain.iso"
  "$plain  "
  "$plain "
  "  # note"
  " "$'\t'
  "# comment"
  ""
  "garbage"
  "$plain  -"
)
: >FORMS.md5
i=0
for form in "${forms[@]}"; do
  printf '%s  plain.iso\n%s\n' "$plain" "$form" >"form-$i.md5sum"
  printf '%s\n' "$form" >>FORMS.md5
  i=$((i + 1))
done
# A NUL in a name: the name ends there (md5sum reads C strings).
printf '%s  plain.iso\0tail\n%s  nul\0\n' "$plain" "$plain" >NUL.md5sum
printf '\\%s  plain.iso\0tail\n' "$plain" >NUL-escaped.md5sum
# A NUL right after a BSD line's digest ends the line, with or without more after it.
printf 'MD5 (plain.iso) = %s\0x\nMD5 (sub/inner.bin) = %s\0\r\nMD5 (x:y) = %s\0\0\n' "$plain" "$(md5sum <sub/inner.bin | cut -c1-32)" \
  "$(md5sum <x:y | cut -c1-32)" >NUL-tagged.md5sum
# One blank between digest and name (md5 -r), and the mark that the first such line forbids after.
printf '%s plain.iso\n%s  plain.iso\n%s *\n' "$plain" "$plain" "$plain" >REVERSED
printf '%s *\n' "$plain" >REVERSED-ONE
# Lists that hold lines of other algorithms are named as MD5 lists are (NAME.md5), so that their
# untagged lines are MD5's, as md5sum reads them; one read where it has no name (standard input,
# a FIFO) leaves out the lines whose length or tag names another algorithm.
cat GOOD FORMS.md5 TAGGED >MIXED.md5
sed 's/$/\r/' MIXED.md5 >CRLF.md5
grep -a -v -e '^SHA256' -e '^[0-9a-f]\{64\} ' MIXED.md5 >MIXED-MD5-ONLY
: >EMPTY
printf 'garbage\n\n# only\n' >NONE
md5sum -- plain.iso | sed 's/^/0/; s/^0\(.\{32\}\)./\1/' >WRONG  # the digest with one digit changed
sed -i "s/^./$( [[ ${plain:0:1} == 0 ]] && echo 1 || echo 0)/" WRONG
printf '%s  missing-1\n%s  missing-2\n' "$plain" "$plain" >MISSING
printf '%s  plain.iso\n%s  missing-1\n' "$plain" "$plain" >SOME-MISSING
# Names from the current folder: a list in a subfolder names files beside the command.
md5sum plain.iso 'x:y' >sub/FROM-HERE
cp GOOD ./-x

lists=(GOOD TAGGED FORMS.md5 MIXED.md5 CRLF.md5 EMPTY NONE WRONG MISSING SOME-MISSING REVERSED REVERSED-ONE NUL.md5sum
       NUL-escaped.md5sum NUL-tagged.md5sum sub/FROM-HERE form-*.md5sum)
option_rows=("" --quiet --status -w --warn --strict --ignore-missing "--ignore-missing --strict" "--status --warn"
             "--warn --quiet" "--quiet --status" "--ignore-missing --quiet" "--strict -w")
for list in "${lists[@]}"; do
  for options in "${option_rows[@]}"; do
    # shellcheck disable=SC2086
    compare /dev/null -c $options "$list"
  done
done

# The command line itself.
compare GOOD -c
compare GOOD -c -
compare GOOD --check --quiet -
compare MIXED-MD5-ONLY -c -w -
compare NONE -c -
compare NONE -c --status -
compare /dev/null -cw MIXED.md5
compare /dev/null --quiet -c GOOD
compare /dev/null GOOD -c
compare /dev/null -c GOOD MIXED.md5 GOOD
compare /dev/null -c GOOD no-such-list GOOD
compare /dev/null -c -- -x
compare /dev/null -c --ign MISSING
compare /dev/null --che GOOD
compare /dev/null -c --foo GOOD
compare /dev/null -c -q GOOD
compare /dev/null --check=yes GOOD
compare /dev/null -c --s GOOD
compare /dev/null -c --st GOOD
compare /dev/null -c -z GOOD
compare /dev/null -c --zero GOOD
compare /dev/null -c --tag GOOD
compare /dev/null -c -b GOOD
compare /dev/null -c --text GOOD
compare /dev/null -c 'my list'
# Without a standard input, a "-" entry cannot be read: the list, opened meanwhile, must not take
# its place (its own tail, or nothing, would match the entry's digest).
printf '%s  plain.iso\n%s  -\n' "$plain" "$empty" >DASH
compare '<&-' -c DASH
compare '<&-' -c --status DASH
compare '<&-' -c --quiet DASH GOOD DASH
compare /dev/null -c $'list\nname'
compare /dev/null -c -c$'\xc3\xa5' GOOD
# Refusals in md5sum's order and words, over every pair of these after -c (this program's own
# options aside: the README's table names them; those of making a list are in sum_command_test.sh).
option_words=(--check -w --quiet --status --strict --ign --tag -t -b -z --text --s --st --foo --foo=1 --quiet=1 --=
              -x -cq --)
for first in "${option_words[@]}"; do
  for second in "${option_words[@]}"; do compare /dev/null -c "$first" "$second" GOOD; done
done

# Names quoted in diagnostics as coreutils quotes them, where the C library of the locale says
# what prints: every character of the planes most names come from, in a name of no file.
python3 - <<'PYTHON' >NAMES
import sys
characters = [*range(0x80, 0x3400), *range(0xa000, 0xd800), *range(0xe000, 0xe100), *range(0xf900, 0x10000),
              *range(0x10000, 0x10400), *range(0x1f000, 0x1fb00), *range(0xe0000, 0xe0200), 0xf0000, 0x10fffd]
for c in characters:
    sys.stdout.buffer.write(b"0" * 32 + b"  a" + chr(c).encode() + b"b\n")
# Apostrophes beside bytes that are escaped, and the other characters that choose the quotes.
for name in [b"a'\x01", b"\x01'\x01", b"\xff'", b"a b'\x7f", b"x'y:z", b"'", b"''", b"a'b'c", b"\xc3\xa5'\x01",
             b"\xc3\xa5:'", b"a\tb'", b"'?'", b"!'", b"\xe2\x80", b"\xe2\x80x", b"~a", b"a~", b"#", b"a#", b"{}"]:
    sys.stdout.buffer.write(b"0" * 32 + b"  " + name + b"\n")
PYTHON
for locale in C.UTF-8 C; do LC_ALL=$locale compare /dev/null -c NAMES; done

# A list as a process substitution (/dev/fd/N) and as a FIFO: read like standard input. Each
# program gets a list of its own.
expected_status=0 actual_status=0
md5sum -c <(cat MIXED-MD5-ONLY) >"$work/expected.out" 2>"$work/expected.err" || expected_status=$?
"$program" -c <(cat MIXED-MD5-ONLY) >"$work/actual.out" 2>"$work/actual.err" || actual_status=$?
same "$expected_status" "$actual_status" "-c <(cat MIXED-MD5-ONLY)"
mkfifo list.fifo
expected_status=0 actual_status=0
{ cat MIXED-MD5-ONLY >list.fifo & }
timeout 20 md5sum -c list.fifo >"$work/expected.out" 2>"$work/expected.err" || expected_status=$?
{ cat MIXED-MD5-ONLY >list.fifo & }
timeout 20 "$program" -c list.fifo >"$work/actual.out" 2>"$work/actual.err" || actual_status=$?
same "$expected_status" "$actual_status" "-c list.fifo"
rm list.fifo

# Each other algorithm: the same forms, the MD5 digits and tag turned into the algorithm's, in lists
# named as its users name them (NAME.sha256), against its own tool; then against cksum -a, which
# this program is given too. A few option rows here: the options' own rules are the same code.
columns=("sha1sum sha1 SHA1 sha1" "sha224sum sha224 SHA224 sha224" "sha256sum sha256 SHA256 sha256"
         "sha384sum sha384 SHA384 sha384" "sha512sum sha512 SHA512 sha512" "b2sum blake2b BLAKE2b b2")
few_options=("" -w "--strict --quiet" "--ignore-missing" "--status")
for column in "${columns[@]}"; do
  read -r tool algorithm tag extension <<<"$column"
  lists_of=lists-$algorithm
  mkdir "$lists_of"
  digits=$("$tool" plain.iso | cut -d' ' -f1)
  empty_digits=$("$tool" </dev/null | cut -d' ' -f1)
  "$tool" -- "${names[@]}" >"$lists_of/GOOD.$extension"
  "$tool" --tag -- plain.iso sub/inner.bin 'x:y' $'new\nline' >"$lists_of/TAGGED.$extension"
  : >"$lists_of/FORMS.$extension"
  i=0
  for form in "${forms[@]}"; do
    form=${form//$plain/$digits}
    form=${form//${plain^^}/${digits^^}}
    form=${form//$empty/$empty_digits}
    form=${form//MD5/$tag}
    form=${form//md5 (/${tag,,} (}
    printf '%s  plain.iso\n%s\n' "$digits" "$form" >"$lists_of/form-$i.$extension"
    printf '%s\n' "$form" >>"$lists_of/FORMS.$extension"
    i=$((i + 1))
  done
  if [[ $algorithm == blake2b ]]; then
    # Its lengths: in the tag and in the number of digits.
    "$tool" -l 256 -- plain.iso sub/inner.bin >"$lists_of/SHORTER.$extension"
    "$tool" -l 8 --tag -- plain.iso 'x:y' >>"$lists_of/SHORTER.$extension"
    printf 'BLAKE2b-0x100 (plain.iso) = %s\nBLAKE2b-255 (plain.iso) = %s\n' \
      "$("$tool" -l 256 plain.iso | cut -d' ' -f1)" "$digits" >>"$lists_of/SHORTER.$extension"
  fi
  cat "$lists_of/GOOD.$extension" "$lists_of/FORMS.$extension" "$lists_of/TAGGED.$extension" >"$lists_of/MIXED.$extension"
  # Clearsigned, as Fedora publishes its CHECKSUM files: the signature's lines of base64 may begin
  # with the tag itself.
  {
    printf -- '-----BEGIN PGP SIGNED MESSAGE-----\nHash: %s\n\n# plain.iso: %s bytes\n' "$tag" "$(stat -c %s plain.iso)"
    cat "$lists_of/TAGGED.$extension" "$lists_of/GOOD.$extension"
    printf -- '-----BEGIN PGP SIGNATURE-----\n\n%s+BCAAdFiEEjFummQvbJuGfKhqAEWGuaUVxmjkFAmCDId0ACgkQEWGuaUVx\n' "$tag"
    printf -- '%s/00001EuON62pTEnqrJ5lav61QxRByiuDp/6VODrRL2JWM6Stxu1Myws=\n=AWU7\n-----END PGP SIGNATURE-----\n' "$tag"
  } >"$lists_of/SIGNED.$extension"
  sed 's/$/\r/' "$lists_of/MIXED.$extension" >"$lists_of/CRLF.$extension"
  sed "1s/^./$([[ ${digits:0:1} == 0 ]] && echo 1 || echo 0)/" "$lists_of/GOOD.$extension" >"$lists_of/WRONG.$extension"
  printf '%s  missing-1\n%s  plain.iso\n' "$digits" "$digits" >"$lists_of/SOME-MISSING.$extension"
  for list in "$lists_of"/*; do
    case $list in
      */form-*) rows=("" -w) ;;
      *) rows=("${few_options[@]}") ;;
    esac
    for options in "${rows[@]}"; do
      peer=("$tool") ours=()
      # shellcheck disable=SC2086
      compare /dev/null -c $options "$list"
      peer=(cksum -a "$algorithm") ours=(-a "$algorithm")
      # shellcheck disable=SC2086
      compare /dev/null --check $options "$list"
    done
  done
  # Standard input has no name: the length tells, but 128 digits are SHA-512's and BLAKE2b's. The
  # tool finds a line whose length or tag is another algorithm's improper, this program checks
  # it as that algorithm's: such lines are left out here (the README's table of differences).
  if [[ $algorithm == sha512 || $algorithm == blake2b ]]; then
    peer=(cksum -a "$algorithm") ours=(-a "$algorithm")
  else
    peer=("$tool") ours=()
  fi
  awk -v length_here="${#digits}" -v tag="$tag" '{
    line = $0
    sub(/^[ \t]*\\?/, "", line)
    if (match(line, /^[0-9a-fA-F]+/) && RLENGTH != length_here && RLENGTH ~ /^(32|40|56|64|96)$/) next
    if (match(line, /^(MD5|SHA1|SHA224|SHA256|SHA384|SHA512|BLAKE2b)/) && substr(line, 1, RLENGTH) != tag) next
    print
  }' "$lists_of/MIXED.$extension" >"$lists_of/MIXED-ALONE"
  compare "$lists_of/GOOD.$extension" -c -
  compare "$lists_of/MIXED-ALONE" -c -w -
done
peer=(md5sum) ours=()

echo "$compared comparisons with md5sum -c, the other algorithms' tools and cksum -a"
[[ $failures == 0 ]] || { echo "FAIL: $failures of them differ" >&2; exit 1; }

# What md5sum has no counterpart for, or where this program does the sounder thing.
expect() {  # expected standard error (all of it), expected status, then the arguments
  local error=$1 status=$2 actual=0
  shift 2
  "$program" "$@" >/dev/null 2>"$work/actual.err" || actual=$?
  if [[ $actual != "$status" || $(cat "$work/actual.err") != "$error" ]]; then
    echo "FAIL: zorv-md5 $* exited $actual, saying: $(cat "$work/actual.err")" >&2
    exit 1
  fi
}
# Write errors: told with the system's reason (md5sum 9.1 drops it for a full disk), status 1.
status=0
error=$("$program" -c GOOD 2>&1 >/dev/full) || status=$?
[[ $status == 1 && $error == "zorv-md5: write error: No space left on device" ]] || { echo "FAIL: >/dev/full: $status $error" >&2; exit 1; }
status=0
error=$("$program" -c GOOD 2>&1 >&-) || status=$?
[[ $status == 1 && $error == "zorv-md5: write error: Bad file descriptor" ]] || { echo "FAIL: >&-: $status $error" >&2; exit 1; }
# A folder as a list, and one that fails while it is read: the reason (md5sum says only "read
# error").
expect "zorv-md5: sub: Is a directory" 1 -c sub
expect "zorv-md5: /proc/self/mem: Input/output error" 1 -c /proc/self/mem
# An algorithm the library cannot give (OpenSSL with only its null provider): each entry of it
# fails with the library's words, standard input's too, and the others go on.
printf '%s\n' 'openssl_conf = init' '[init]' 'providers = providers' '[providers]' 'null = null' \
  '[null]' 'activate = 1' >"$work/null-provider.cnf"
{ sha256sum plain.iso; echo "$(sha256sum <plain.iso | cut -d' ' -f1)  -"; md5sum plain.iso; } >"$work/unavailable"
unavailable="SHA2-256: error:0308010C:digital envelope routines::unsupported"
for run in "-c $work/unavailable" "--sum -a sha256 plain.iso - sub/inner.bin"; do
  status=0
  # shellcheck disable=SC2086
  OPENSSL_CONF=$work/null-provider.cnf "$program" $run <plain.iso >"$work/actual.out" 2>"$work/actual.err" || status=$?
  if [[ $run == -c* ]]; then
    expected_out=$'plain.iso: FAILED open or read\n-: FAILED open or read\nplain.iso: OK'
    expected_err="zorv-md5: plain.iso: $unavailable"$'\n'"zorv-md5: -: $unavailable"$'\n'"zorv-md5: WARNING: 2 listed files could not be read"
  else
    expected_out=""
    expected_err="zorv-md5: plain.iso: $unavailable"$'\n'"zorv-md5: -: $unavailable"$'\n'"zorv-md5: sub/inner.bin: $unavailable"
  fi
  [[ $status == 1 && $(cat "$work/actual.out") == "$expected_out" && $(cat "$work/actual.err") == "$expected_err" ]] ||
    { echo "FAIL: $run without SHA-256: $status: $(cat "$work/actual.out" "$work/actual.err")" >&2; exit 1; }
done
# Each list reads its own parting: md5sum would carry the first list's one blank on to the next
# list and find its two blanks improper.
[[ $("$program" -c REVERSED GOOD 2>/dev/null | tail -n 1) == "file-60.bin: OK" ]] || { echo "FAIL: parting carried over" >&2; exit 1; }

# The warnings carry the program's name; in Swedish the lines are Swedish.
warnings=$("$program" -c MIXED.md5 2>&1 >/dev/null || true)
grep -qx "zorv-md5: WARNING: 14 lines are improperly formatted" <<<"$warnings"
swedish=$("$program" /SWEDISH -c MISSING 2>/dev/null || true)
grep -qx "missing-1: MISSLYCKADES att öppna eller läsa" <<<"$swedish"
swedish_warnings=$("$program" -c WRONG /SWEDISH 2>&1 >/dev/null || true)
grep -qx "zorv-md5: VARNING: 1 beräknad kontrollsumma stämde INTE" <<<"$swedish_warnings"
swedish_refusal=$("$program" /swedish -c --foo 2>&1 || true)
[[ $swedish_refusal == $'zorv-md5: okänd flagga \'--foo\'\nFörsök med \'zorv-md5 --help\' för mer information.' ]]

# The program's own NAME.MD5: 32 upper-case digits, no name, no line end; NAME.sha256 the same.
printf '%s' "${plain^^}" >plain.iso.MD5
[[ $("$program" -c plain.iso.MD5) == "plain.iso: OK" ]]
sha256sum plain.iso | cut -c1-64 >plain.iso.sha256
[[ $("$program" -c plain.iso.sha256) == "plain.iso: OK" ]] || { echo "FAIL: NAME.sha256 of its digits alone" >&2; exit 1; }

# Every algorithm in one list, as no one tool reads it: a tag names its own, an untagged line's
# length says which; 128 untagged digits are SHA-512's or BLAKE2b's, and are told so, once.
{ sha256sum plain.iso; sha1sum 'x:y'; md5sum --tag sub/inner.bin; b2sum --tag -l 256 "it's"; sha384sum -- -dash; } >"$work/ALL"
[[ $("$program" -c "$work/ALL") == $'plain.iso: OK\nx:y: OK\nsub/inner.bin: OK\nit\'s: OK\n-dash: OK' ]] ||
  { echo "FAIL: a list of every algorithm: $("$program" -c "$work/ALL" 2>&1)" >&2; exit 1; }
{ sha512sum plain.iso; sha512sum 'x:y'; } >"$work/sums"
expect "zorv-md5: $work/sums: 128 hexadecimal digits are SHA-512 or BLAKE2b: say which with -a sha512 or -a blake2b
zorv-md5: $work/sums: no properly formatted checksum lines found" 1 -c "$work/sums"
[[ $("$program" -c -a sha512 "$work/sums") == $'plain.iso: OK\nx:y: OK' ]] || { echo "FAIL: -a sha512" >&2; exit 1; }

# Each result is written as its file ends, not when the check does: killed while the list is
# still coming down a FIFO, or while a later, large file is still being read, the finished lines
# are there. (The large file is sparse: it is read at memory speed, and still takes far longer
# than the wait.)
truncate -s 64G "$work/huge.bin"
{ head -n 2 GOOD; echo "d41d8cd98f00b204e9800998ecf8427e  $work/huge.bin"; } >"$work/PARTIAL"
mkfifo "$work/slow.fifo"
for row in "list still coming" "large file being read"; do
  : >"$work/partial.out"
  if [[ $row == "list still coming" ]]; then
    "$program" -c "$work/slow.fifo" >"$work/partial.out" 2>/dev/null &
    pid=$!
    exec 4>"$work/slow.fifo"
    head -n 2 GOOD >&4
  else
    "$program" -c "$work/PARTIAL" >"$work/partial.out" 2>/dev/null &
    pid=$!
  fi
  pids+=("$pid")
  for _ in $(seq 1200); do [[ $(wc -l <"$work/partial.out") == 2 ]] && break; sleep 0.05; done  # up to a minute on a loaded machine
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [[ $row == "list still coming" ]] && exec 4>&-
  [[ $(cat "$work/partial.out") == $'plain.iso: OK\nwith space.txt: OK' ]] ||
    { echo "FAIL: lines held back, $row: $(cat "$work/partial.out")" >&2; exit 1; }
done
echo "list check ok"
