#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# coreutils' own md5sum, sha1sum, sha224sum, sha256sum, sha384sum, sha512sum and b2sum tests,
# from Debian's source of the installed coreutils, run against this program as coreutils runs
# them against its tools: with its Coreutils.pm/CuTmpdir.pm harness and tests/init.sh, nothing
# configured or built, and each tool on PATH being a wrapper that calls this program (-a ALGO
# for the tool's algorithm, --sum added unless the arguments check, the program's name in its
# messages read as the tool's, the exit status kept). A case that fails is a fault of ours unless
# the README's table of differences names it: `differences` below says which, case by case.
#
#   tests/coreutils_suite.sh ZORV_MD5
#
# The source is fetched by scripts/coreutils-source.sh (the test command does it first); where it
# is missing the suite is skipped (77), except on CI, where it must run.
set -uo pipefail

program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
readme=$here/../README.md

version=$(dpkg-query -W -f='${Version}' coreutils 2>/dev/null || echo unknown)
upstream=${version#*:}
upstream=${upstream%-*}
src=${ZORV_COREUTILS_SOURCE:-${ZORV_CACHE:-/var/cache/zorv-md5}/coreutils-$version/coreutils-$upstream}
if [[ ! -f $src/tests/misc/md5sum.pl ]]; then
  message="coreutils' own tests need Debian's source of coreutils $version at $src: bash scripts/coreutils-source.sh fetches it (as root)"
  if [[ ${CI:-} == true ]]; then
    echo "FAIL: $message" >&2
    exit 1
  fi
  echo "SKIP: $message"
  exit 77
fi

# The suite's scripts that concern these tools. cksum-a.sh compares `md5sum -t` (and the others)
# with the system's cksum and lets the system's cksum check them, as b2sum.sh does with
# `cksum -a blake2b`; tty-eof.pl is told that these are the programs built, so they are the ones
# it types to. cksum-c.sh is not among them: every list it checks holds SM3 and CRC lines, which
# this program does not read (the README's table); its clearsigned list is a row of
# list_check_test.sh, compared with each tool and `cksum -a`.
perl_scripts=(md5sum.pl md5sum-newline.pl tty-eof.pl sha1sum.pl sha1sum-vec.pl sha224sum.pl sha256sum.pl sha384sum.pl
              sha512sum.pl)
shell_scripts=(md5sum-bsd.sh md5sum-parallel.sh cksum-a.sh b2sum.sh)
# Each tool, as this program is asked to be it.
declare -A tool_options=([md5sum]="" [sha1sum]="-a sha1" [sha224sum]="-a sha224" [sha256sum]="-a sha256"
                         [sha384sum]="-a sha384" [sha512sum]="-a sha512" [b2sum]="-a blake2b")

# Case ("SCRIPT CASE", or "SCRIPT" for a script that is one case) -> the row of the README's
# table of differences from md5sum that makes it fail on purpose. b2sum.sh checks lists that
# name /dev/null, which no list may make this program read.
declare -A differences=([b2sum.sh]="a FIFO or a device named in a list")

for case_name in "${!differences[@]}"; do
  grep -qF "| ${differences[$case_name]} |" "$readme" \
    || { echo "FAIL: '$case_name' is said to differ as '${differences[$case_name]}', which the README's table does not name" >&2; exit 1; }
done

run=$(mktemp -d "${TMPDIR:-/tmp}/coreutils-suite.XXXXXX")
trap 'chmod -R u+rwx "$run" 2>/dev/null; rm -rf "$run"' EXIT

# The suite's shell tests put ./src first on PATH (path_prepend_ ./src): the wrappers are there.
mkdir "$run/src"
for tool in "${!tool_options[@]}"; do
  {
    echo '#!/usr/bin/env bash'
    echo "# $tool, answered by Zorv-MD5."
    printf 'program=%q\ntool=%q\n' "$program" "$tool"
    printf 'options=(%s)\n' "${tool_options[$tool]}"
    cat <<'EOF'
sum=(--sum)
for argument in "$@"; do
  case $argument in
    --) break ;;
    --c | --ch | --che | --chec | --check) sum=() ;;
    --*) ;;
    -*c*) sum=() ;;
  esac
done
{ "$program" "${sum[@]}" ${options[@]+"${options[@]}"} "$@" 2>&1 1>&3 3>&- |
  sed -u -e "s/^zorv-md5: /$tool: /" -e "s/'zorv-md5 --help'/'$tool --help'/" >&2; } 3>&1
exit "${PIPESTATUS[0]}"
EOF
  } > "$run/src/$tool"
  chmod +x "$run/src/$tool"
done

failed=0 skipped=0 differing=0
failures=()

# One case's verdict. $3: its log, shown when it fails.
verdict() {
  local name=$1 result=$2 log=${3:-}
  if [[ $result == fail && -n ${differences[$name]+set} ]]; then
    echo "DIFFERS  $name  (README: ${differences[$name]})"
    differing=$((differing + 1))
    return
  fi
  case $result in
    pass) echo "PASS     $name" ;;
    skip) echo "SKIPPED  $name"; skipped=$((skipped + 1)) ;;
    *)
      echo "FAIL     $name"
      failed=$((failed + 1))
      failures+=("$name")
      # tty-eof.pl passes over the programs not built, each with a warning: not ours.
      [[ -n $log ]] && awk '!/failed to remove stderr file from / || /from (md5|sha[0-9]+|b2)sum,/ { print "    | " $0 }' "$log"
      ;;
  esac
}

# The environment coreutils' test harness gives every test (tests/local.mk), in a subshell.
in_harness() {
  (
    cd "$run" || exit 99
    . "$src/tests/lang-default"
    . "$src/tests/envvar-check"
    export srcdir=$src abs_top_srcdir=$src abs_srcdir=$src top_srcdir=$src abs_top_builddir=$run
    export built_programs="${!tool_options[*]} cksum" fail=0 PERL=perl SHELL=/bin/sh
    export PATH="$run/src:$PATH"
    "$@"
  ) 9>&2
}

start=$EPOCHREALTIME
echo "coreutils $version's own tests of md5sum and the other digest tools, from $src, against $program"

for script in "${perl_scripts[@]}"; do
  log=$run/$script.log
  VERBOSE=yes in_harness perl -w -I"$src/tests" -MCuSkip -MCoreutils -M"CuTmpdir qw($script)" \
    -- "$src/tests/misc/$script" >"$log" 2>&1
  status=$?
  if [[ $script == tty-eof.pl ]]; then
    # One case: each tool, typed to on a pseudo-terminal, must end at one Ctrl-D after a line.
    case $status in 0) result=pass ;; 77) result=skip ;; *) result=fail ;; esac
    verdict "$script ${!tool_options[*]}" "$result" "$log"
    continue
  fi
  # run_tests tells each case as "NAME..." (VERBOSE) and each failure as "PROG: test NAME...".
  mapfile -t cases < <(sed -n 's/^\([^ ]*\)\.\.\.$/\1/p' "$log")
  if [[ $status == 77 ]]; then
    verdict "$script" skip "$log"
    continue
  fi
  if ((${#cases[@]} == 0)); then
    verdict "$script" fail "$log"
    continue
  fi
  mapfile -t failed_cases < <(sed -n 's/^[^ ]*: test \([^ :]*\)\( failed\)\{0,1\}:.*/\1/p' "$log" | sort -u)
  for case_name in "${cases[@]}"; do
    if printf '%s\n' "${failed_cases[@]}" | grep -qxF -- "$case_name"; then
      case_log=$run/case.log
      # From its failure to the next case.
      awk -v name="$case_name" 'index($0, ": test " name ":") || index($0, ": test " name " failed") { on = 1 }
        /^[^ ]*\.\.\.$/ { on = 0 } on' "$log" > "$case_log"
      verdict "$script $case_name" fail "$case_log"
    else
      verdict "$script $case_name" pass
    fi
  done
  # A failure outside any case (the harness itself) is a failure too.
  if [[ $status != 0 && ${#failed_cases[@]} == 0 ]]; then
    verdict "$script (exit status $status)" fail "$log"
  fi
done

for script in "${shell_scripts[@]}"; do
  log=$run/$script.log
  VERBOSE=yes in_harness /bin/sh "$src/tests/misc/$script" >"$log" 2>&1
  case $? in 0) result=pass ;; 77) result=skip ;; *) result=fail ;; esac
  verdict "$script" "$result" "$log"
done

seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
if ((failed)); then
  echo "coreutils suite of the digest tools, $seconds s: FAILED: ${failures[*]}"
  exit 1
fi
if ((skipped)) && [[ ${CI:-} == true ]]; then
  echo "coreutils suite of the digest tools, $seconds s: FAILED: on CI every case must run, and some were skipped"
  exit 1
fi
if ((skipped)); then
  echo "coreutils suite of the digest tools, $seconds s: every case that ran passed; those marked SKIPPED did not run"
elif ((differing)); then
  echo "coreutils suite of the digest tools, $seconds s: every other case passed; those marked DIFFERS differ as the README says"
else
  echo "coreutils suite of the digest tools, $seconds s: every case passed"
fi
exit 0
