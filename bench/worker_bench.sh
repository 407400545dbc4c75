#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zorv-md5 --check on 1, 2, 4, 8 and 16 workers (ZORV_MD5_WORKERS) beside md5sum -c, in the same
# run, on cached files: wall time (best of the rounds), the CPU time (user + system) of that run
# per GiB, and the futex calls per GiB (one run under strace -f -c). A worker that polls, or wakes
# others for nothing, shows in the last two whatever the machine: with more workers than cores,
# both stay where one worker has them. The sets:
#   one    1 file of 1.5 GB, as an image beside its MD5SUMS: one core's single-stream kernel
#   four   4 files of 384 MiB: one core each
#   small  8,000 files of 128 KiB: every lane of every core
#   empty  5,000,000 lines naming one empty file: the cost of a line (per million lines, not GiB)
# Needs about 4.5 GB in the scratch folder and as much free memory for the page cache; strace for
# the futex column. On a machine others share, the load before and after is printed: the figures
# are only as quiet as it. ROUNDS (default 3) sets the rounds; SETS (default all) the sets.
# Usage: worker_bench.sh ZORV_MD5 [SCRATCH_FOLDER]
set -euo pipefail
program=$(realpath "$1")
scratch=${2:-/tmp/zorv-md5-worker-bench}
rounds=${ROUNDS:-3}
sets=${SETS:-one four small empty}
workers=(1 2 4 8 16)
mkdir -p "$scratch"/{one,four,small,empty}
cd "$scratch"

if [[ ! -f one/MD5SUMS ]]; then
  head -c 1500000000 /dev/urandom >one/image.iso
  (cd one && md5sum image.iso >MD5SUMS.part && mv MD5SUMS.part MD5SUMS)
fi
if [[ ! -f four/MD5SUMS ]]; then
  for i in 1 2 3 4; do head -c $((384 << 20)) /dev/urandom >"four/f$i.bin"; done
  (cd four && md5sum f*.bin >MD5SUMS.part && mv MD5SUMS.part MD5SUMS)
fi
if [[ ! -f small/MD5SUMS ]]; then
  (cd small && head -c $((8000 * 131072)) /dev/urandom | split -b 131072 -a 4 -d - f &&
    md5sum f[0-9]* >MD5SUMS.part && mv MD5SUMS.part MD5SUMS)
fi
if [[ ! -f empty/MD5SUMS ]]; then
  : >empty/empty
  # (yes ends on the pipe that head closes: not a failure)
  { yes "d41d8cd98f00b204e9800998ecf8427e  empty" || true; } | head -n 5000000 >empty/MD5SUMS.part
  mv empty/MD5SUMS.part empty/MD5SUMS
fi

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cpu_model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Processor: $model (family $family, model $cpu_model), $(nproc) cores in the affinity; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Wall seconds and CPU seconds of a command run in a set's folder.
measure() {  # folder, command...
  local folder=$1
  shift
  (cd "$folder" && /usr/bin/time -f '%e %U %S' "$@" >/dev/null 2>"$scratch/time.log" || true)
  tail -n 1 "$scratch/time.log" | awk '{ print $1, $2 + $3 }'
}
# The futex calls of a command and all its threads.
futexes() {  # folder, command...
  local folder=$1
  shift
  command -v strace >/dev/null || { echo "-"; return; }
  (cd "$folder" && strace -f --seccomp-bpf -c -e trace=futex -o "$scratch/strace.log" "$@" >/dev/null 2>&1 || true)
  awk '$NF == "futex" { print $4; found = 1 } END { if (!found) print 0 }' "$scratch/strace.log"
}

for set in $sets; do
  mapfile -t names < <(sed 's/^[0-9a-f]*  //' "$set/MD5SUMS" | sort -u)
  (cd "$set" && cat "${names[@]}" >/dev/null)
  bytes=$(cd "$set" && sed 's/^[0-9a-f]*  //' MD5SUMS | xargs -d '\n' stat -L -c %s | awk '{ s += $1 } END { print s }')
  lines=$(wc -l <"$set/MD5SUMS")
  if [[ $set == empty ]]; then
    unit="M lines" per=$(awk -v l="$lines" 'BEGIN { print l / 1e6 }')
  else
    unit=GiB per=$(awk -v b="$bytes" 'BEGIN { print b / 1073741824 }')
  fi
  declare -A best=() cpu=()
  runs=("md5sum" "${workers[@]}")
  for _ in $(seq "$rounds"); do
    for run in "${runs[@]}"; do
      if [[ $run == md5sum ]]; then
        read -r seconds cpu_seconds < <(measure "$set" md5sum -c --quiet MD5SUMS)
      else
        read -r seconds cpu_seconds < <(measure "$set" env ZORV_MD5_WORKERS="$run" "$program" --check --quiet MD5SUMS)
      fi
      if [[ -z ${best[$run]:-} ]] || awk -v a="$seconds" -v b="${best[$run]}" 'BEGIN { exit !(a < b) }'; then
        best[$run]=$seconds
        cpu[$run]=$cpu_seconds
      fi
    done
  done
  echo "$set: $lines lines, $(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1073741824 }') GiB cached; best of $rounds rounds"
  printf '  %-12s %7s %8s %11s %12s %12s %14s\n' "" workers "wall s" "x md5sum -c" "CPU s/$unit" "CPU x 1 w." "futex/$unit"
  for run in "${runs[@]}"; do
    if [[ $run == md5sum ]]; then
      calls=$(futexes "$set" md5sum -c --quiet MD5SUMS)
      tool="md5sum -c" count=-
    else
      calls=$(futexes "$set" env ZORV_MD5_WORKERS="$run" "$program" --check --quiet MD5SUMS)
      tool="zorv-md5 -c" count=$run
    fi
    awk -v t="$tool" -v w="$count" -v s="${best[$run]}" -v md="${best[md5sum]}" -v c="${cpu[$run]}" -v one="${cpu[1]}" \
      -v f="$calls" -v per="$per" 'BEGIN {
        printf "  %-12s %7s %8.2f %11.2f %12.2f %12s %14s\n", t, w, s, md / s, c / per,
          (w == "-" ? "-" : sprintf("%.2f", c / one)), (f == "-" ? "-" : sprintf("%.0f", f / per)) }'
  done
  unset best cpu
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
