#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A save ended by a signal at a chosen system call (strace injects it) leaves the old file whole
# and nothing beside it: SIGKILL while the new content is written (it goes into a file without a
# name), and SIGTERM, SIGINT or SIGHUP at the rename of the temporary name over the old file (the
# name is removed before the program ends). A script the verb writes has its mode before its
# name. Usage: save_kill_test.sh SAVE_PROBE; exit status 77 (skipped) where strace cannot trace.
set -euo pipefail
probe=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
strace -o /dev/null true 2>/dev/null || { echo "SKIP: strace cannot trace here" >&2; exit 77; }

# name | system calls | what strace does there | old content (empty: no old file)
rows=(
  "SIGKILL while an existing file's new content is written|write|signal=KILL|OLD"
  "SIGKILL while a new file's content is written|write|signal=KILL|"
  "SIGTERM at the rename over the old file|rename,renameat,renameat2|error=EINTR:signal=TERM|OLD"
  "SIGINT at the rename over the old file|rename,renameat,renameat2|error=EINTR:signal=INT|OLD"
  "SIGHUP at the rename over the old file|rename,renameat,renameat2|error=EINTR:signal=HUP|OLD"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name calls action old <<<"$row"
  rm -rf "$folder/save" && mkdir "$folder/save"
  [[ -n $old ]] && printf %s "$old" >"$folder/save/data.MD5"
  status=0
  strace -qq -o /dev/null -e "trace=$calls" -e "inject=$calls:$action" "$probe" "$folder/save/data.MD5" NEW || status=$?
  ((status != 0)) || { echo "FAIL ($name): the save was not ended" >&2; exit 1; }
  left=$(cd "$folder/save" && ls -A)
  expected=$([[ -n $old ]] && echo data.MD5 || true)
  [[ $left == "$expected" ]] || { echo "FAIL ($name): left \"$left\" where \"$expected\" was expected" >&2; exit 1; }
  if [[ -n $old && $(cat "$folder/save/data.MD5") != "$old" ]]; then
    echo "FAIL ($name): the old file changed" >&2
    exit 1
  fi
  echo "ok: $name"
done

# The verb's script is given its mode before it has its name: no change of mode comes after the
# first naming, so a kill at any moment leaves no script that cannot run.
# (This probe runs to its end under the tracer, where LeakSanitizer cannot work.)
rm -rf "$folder/save" && mkdir "$folder/save"
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
  strace -qq -o "$folder/calls" -e trace=chmod,fchmod,fchmodat,link,linkat,rename,renameat,renameat2 \
  "$probe" "$folder/save/script" "#!/bin/sh" 755
if ! awk '/^(link|rename)/ { named = 1 } named && /chmod/ { late = 1 } END { exit late }' "$folder/calls" ||
   [[ $(stat -c %a "$folder/save/script") != 755 ]]; then
  echo "FAIL: the script's mode came after its name:" >&2
  cat "$folder/calls" >&2
  exit 1
fi
echo "ok: a verb's script has its mode before its name"
