#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zorv-md5 --sum against md5sum on the same arguments over a generated tree of odd names: standard
# output byte for byte, standard error (the program's name aside) and the exit status, for every
# option; --sum -a ALGO against each other algorithm's tool (sha256sum, b2sum, ...) the same;
# --sum -r against md5sum over the same files in the walk's order; and the round trips: every list
# made here is accepted by md5sum -c, and every list md5sum makes by zorv-md5 -c.
# Usage: sum_command_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
export LC_ALL=C

mkdir -p tree/sub/deeper tree/empty "tree/with space"
names=(plain.iso "with space.txt" $'new\nline' 'back\slash' $'car\rriage' -dash "it's \"quoted\""
       $'latin\xe5' 'r\u00e4ksm\u00f6rg\u00e5s' '50%off' 'x:y' sub/inner.bin sub/deeper/z "with space/a")
names[8]=$'r\xc3\xa4ksm\xc3\xb6rg\xc3\xa5s'
for i in $(seq 1 40); do names+=("sub/file-$i.bin"); done
i=0
for name in "${names[@]}"; do
  head -c $(( (i * 7919) % 300000 )) /dev/urandom >"tree/$name"
  i=$((i + 1))
done
: >tree/empty-file
ln -s plain.iso tree/link-to-file
ln -s .. tree/sub/loop          # a link to a folder: never followed
ln -s nowhere tree/dangling     # told unreadable, as md5sum tells it
mkfifo tree/sub/fifo            # skipped in a walk, with a warning

fail() { echo "FAIL: $*" >&2; exit 1; }

# Both programs on the same arguments, from inside the tree: the tool, and this program's options
# that make it that tool.
tool=(md5sum)
ours=()
compare() {
  local expected actual
  expected=$(cd tree && { "${tool[@]}" "$@" 2>&1 1>&3 3>&- | sed "s/^${tool[0]}:/PROGRAM:/; s/^Try '${tool[0]}/Try 'PROGRAM/" >&2; } 3>&1 2>&1 | od -c; echo "status ${PIPESTATUS[0]}")
  actual=$(cd tree && { "$program" --sum ${ours[@]+"${ours[@]}"} "$@" 2>&1 1>&3 3>&- | sed "s/^zorv-md5:/PROGRAM:/; s/^Try 'zorv-md5/Try 'PROGRAM/" >&2; } 3>&1 2>&1 | od -c; echo "status ${PIPESTATUS[0]}")
  [[ $expected == "$actual" ]] || { diff <(echo "$expected") <(echo "$actual") >&2 || true; fail "--sum ${ours[*]} $* differs from ${tool[*]}"; }
}
files=("${names[@]}" empty-file link-to-file)
for column in "md5sum" "sha1sum -a sha1" "sha224sum -a sha224" "sha256sum -a sha256" "sha384sum -a sha384" \
              "sha512sum -a sha512" "b2sum -a blake2b" "b2sum -l 256 -a blake2b -l 256" "b2sum -l 8 -a blake2b -l 8"; do
  read -r -a words <<<"$column"
  # "b2sum -l 256" is the tool with its options, the rest this program's.
  case ${words[1]:-} in
    -l) tool=("${words[@]:0:3}") ours=("${words[@]:3}") ;;
    *) tool=("${words[0]}") ours=("${words[@]:1}") ;;
  esac
  compare -- "${files[@]}"
  compare -b -- "${files[@]}"
  compare --tag -- "${files[@]}"
  compare -z -- "${files[@]}"
  compare --tag -z -- "${files[@]}"
  compare -b -t -- "${files[@]}"
  compare plain.iso "no such file" $'also\nmissing' dangling sub plain.iso   # errors in their places
  compare -- -dash
  compare - <tree/plain.iso
  compare plain.iso - <tree/plain.iso
done
# Without any standard input: told where it is read, and once more as it ends.
expected=$(cd tree && { md5sum plain.iso - <&- 2>&1 1>&3 3>&- | sed 's/^md5sum:/PROGRAM:/' >&2; } 3>&1 2>&1 | od -c; echo "status ${PIPESTATUS[0]}")
actual=$(cd tree && { "$program" --sum plain.iso - <&- 2>&1 1>&3 3>&- | sed 's/^zorv-md5:/PROGRAM:/' >&2; } 3>&1 2>&1 | od -c; echo "status ${PIPESTATUS[0]}")
[[ $expected == "$actual" ]] || { diff <(echo "$expected") <(echo "$actual") >&2 || true; fail "--sum plain.iso - <&- differs from md5sum"; }
tool=(md5sum) ours=()
# Refusals in md5sum's order and words: every pair of these, and three faults at once.
option_words=(--quiet --status -w --strict --ignore-missing --tag -t -b -z --text --tag=x --foo=1)
for first in "${option_words[@]}"; do
  for second in "${option_words[@]}"; do compare "$first" "$second" plain.iso; done
done
compare --quiet --tag -t plain.iso
compare -t --tag --status -b -t plain.iso
# Names of no file quoted as coreutils quotes them, the C library saying what prints.
LC_ALL=C.UTF-8 compare $'softÂ­hyphen' $'lineâ¨separator' $'a'' $''' $'rÃ¤k:s'

# The walk: the same lines md5sum gives for the same files listed in byte order, folder by folder,
# with the FIFO left out; links to folders not followed. The order is made here independently.
walk_order() {
  python3 - "$1" <<'PYTHON'
import os, stat, sys
def walk(path):
    for name in sorted(os.listdir(os.fsencode(path))):
        full = os.path.join(os.fsencode(path), name)
        info = os.lstat(full)
        if stat.S_ISDIR(info.st_mode):
            walk(full)
        elif stat.S_ISLNK(info.st_mode) and os.path.isdir(full):
            continue
        elif stat.S_ISREG(info.st_mode) or stat.S_ISLNK(info.st_mode):
            sys.stdout.buffer.write(full + b"\0")
walk(os.fsencode(sys.argv[1]))
PYTHON
}
for column in "md5sum" "sha256sum -a sha256" "b2sum -a blake2b"; do
  read -r tool _ algorithm <<<"$column"
  for top in . tree tree/ "$folder/tree"; do
    expected=$( (cd "$([[ $top == /* ]] && echo / || echo .)" && walk_order "$top" | xargs -0 "$tool" -- 2>/dev/null || true) | od -c)
    actual=$( ("$program" --sum ${algorithm:+-a "$algorithm"} -r "$top" 2>/dev/null || true) | od -c)
    [[ $expected == "$actual" ]] || { diff <(echo "$expected") <(echo "$actual") | head -20 >&2; fail "--sum -r $top differs from $tool over the walk's files"; }
  done
done
status=0
warnings=$("$program" --sum -r tree 2>&1 >/dev/null) || status=$?
[[ $status == 1 ]] || fail "a dangling link did not end with status 1"
grep -qx "zorv-md5: tree/sub/fifo: not a regular file; skipped" <<<"$warnings" || fail "no warning for the FIFO"
grep -qx "zorv-md5: tree/dangling: No such file or directory" <<<"$warnings" || fail "no reason for the dangling link"

# Round trips, both ways.
rm tree/dangling
(cd tree && "$program" --sum -r . >../MADE 2>/dev/null)
(cd tree && md5sum -c --quiet ../MADE) || fail "md5sum -c refuses a list made by --sum -r"
(cd tree && "$program" -c --quiet ../MADE) || fail "zorv-md5 -c refuses its own list"
(cd tree && "$program" --sum --tag -r . >../TAGGED 2>/dev/null && md5sum -c --quiet ../TAGGED) || fail "md5sum -c refuses --tag"
(cd tree && walk_order . | xargs -0 md5sum -- >../BY_MD5SUM)
cp BY_MD5SUM tree/BY_MD5SUM
(cd tree && "$program" -c --quiet BY_MD5SUM) || fail "zorv-md5 -c refuses md5sum's list"

# Lines leave whole: no write to standard output ends inside a line or holds more lines than a
# pipe takes whole (4096 bytes), so that commands writing into one pipe (xargs -P, as coreutils'
# md5sum-parallel.sh does) never mix their lines. Names of 1.5 kB make a few lines pass 4096.
if strace -o /dev/null true 2>/dev/null; then
  long=$(printf 'n%.0s' $(seq 250))
  deep=deep/$long/$long/$long/$long/$long/$long
  mkdir -p "$deep"
  for i in $(seq 1 60); do : >"$deep/$i"; done
  md5sum "$deep"/* >DEEP
  for command in "--sum $deep/*" "-c DEEP"; do
    # shellcheck disable=SC2086 # the names are words of the command
    # (LeakSanitizer cannot run under a tracer.)
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      strace -f -qq -e trace=write -e signal=none -xx -s 65536 -o writes "$program" $command | cat >/dev/null
    python3 - writes <<'PYTHON' || fail "zorv-md5 ${command%% *} cuts its lines between writes"
import re, sys
for line in open(sys.argv[1]):
    found = re.search(r'write\(1, "((?:\\x[0-9a-f]{2})*)"', line)
    if found:
        data = bytes.fromhex(found.group(1).replace("\\x", ""))
        if not data.endswith(b"\n") or (len(data) > 4096 and data.count(b"\n") > 1):
            sys.exit("a write of %d bytes, %d line ends, ending one: %s" % (len(data), data.count(b"\n"), data.endswith(b"\n")))
PYTHON
  done
  rm -rf deep DEEP writes
else
  echo "note: strace cannot trace here; the writes of whole lines are not checked"
fi

# A write error is told and ends with status 1.
status=0
message=$("$program" --sum tree/plain.iso 2>&1 >/dev/full) || status=$?
[[ $status == 1 && $message == "zorv-md5: write error: No space left on device" ]] || fail "write error: $status $message"
echo "sum command ok"
