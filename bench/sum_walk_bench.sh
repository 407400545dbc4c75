#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The walk of a large tree of small files, cached: zorv-md5 --sum -r beside md5sum given the same
# files in the same order (find | sort | xargs md5sum), best of 3 interleaved rounds, with each
# one's peak resident memory, CPU time and the time to its first line on a pipe (the walk goes on
# meanwhile). The tree: FILES files of 0 to 200 bytes (fixed seed), 1,000 to a folder, ten folders
# to a folder above them. Usage: sum_walk_bench.sh ZORV_MD5 [FILES [SCRATCH_FOLDER]]
set -euo pipefail
program=$(realpath "$1")
files=${2:-300000}
scratch=${3:-/tmp/zorv-md5-walk-bench}
mkdir -p "$scratch"
cd "$scratch"

if [[ ! -f "tree-$files.done" ]]; then
  rm -rf "tree-$files"
  python3 - "$files" <<'PYTHON'
import os, random, sys
random.seed(31)
files = int(sys.argv[1])
for i in range(files):
    folder = "tree-%d/d%03d/e%d" % (files, i // 10000, (i // 1000) % 10)
    if i % 1000 == 0:
        os.makedirs(folder)
    with open("%s/file-%04d.dat" % (folder, i % 1000), "wb") as f:
        f.write(os.urandom(random.randint(0, 200)))
PYTHON
  touch "tree-$files.done"
fi
tree="tree-$files"
find "$tree" -type f -exec cat {} + >/dev/null

echo "Processor: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
     "$(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"

# Seconds to the first byte on a pipe, seconds in all, CPU seconds and peak resident KiB.
measure() {
  python3 - "$@" <<'PYTHON'
import os, resource, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
first = None
while True:
    piece = child.stdout.read1(1 << 16)
    if not piece:
        break
    if first is None:
        first = time.monotonic() - start
child.wait()
total = time.monotonic() - start
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.3f %.3f %.2f %d" % (first or total, total, used.ru_utime + used.ru_stime, used.ru_maxrss))
PYTHON
}

declare -A best=() firstLine=() cpu=() memory=()
for _ in 1 2 3; do
  for tool in zorv-md5 md5sum; do
    if [[ $tool == zorv-md5 ]]; then
      read -r first seconds used kib < <(measure "$program" --sum -r "$tree")
    else
      read -r first seconds used kib < <(measure sh -c "find '$tree' -type f -print0 | sort -z | xargs -0 md5sum")
    fi
    if [[ -z ${best[$tool]:-} ]] || awk -v a="$seconds" -v b="${best[$tool]}" 'BEGIN { exit !(a < b) }'; then
      best[$tool]=$seconds firstLine[$tool]=$first cpu[$tool]=$used memory[$tool]=$kib
    fi
  done
done
echo "$files files of 0-200 bytes, best of 3 interleaved rounds:"
for tool in zorv-md5 md5sum; do
  awk -v t="$tool" -v s="${best[$tool]}" -v f="${firstLine[$tool]}" -v c="${cpu[$tool]}" -v m="${memory[$tool]}" \
      -v p="${best[md5sum]}" 'BEGIN { printf "  %-9s %6.2f s (%.2fx md5sum), first line at %.3f s, CPU %.2f s, peak %.1f MiB\n",
                                      t, s, p / s, f, c, m / 1024 }'
done
