#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checking whole lists of cached files with zorv-md5 --check, md5sum -c and rhash --md5 --check
# side by side, best of 3 interleaved rounds, beside copying the same bytes from the page cache
# (cat), the limit of any checker; with each one's peak memory, the processor, and the kernels
# zorv-md5 digested with (ZORV_MD5_BATCH_REPORT). The lists:
#   small   2,000 files of 512 KiB
#   large   4 files of 256 MiB
#   medium  32 files of 32 MiB
#   mix     the 2,000 small files, then two of 1 GiB, in one list
# The mix's last two files set its pace: once the small ones are done, each 1 GiB file is one
# core's at the single-stream kernel, so no checker can beat the time of the one-file kernel on
# 1 GiB, printed beside it as the limit (lane_bench, in the same folder as md5file, gives it).
# rhash is Debian's package rhash (apt-get install rhash); without it its column is left out.
# Needs 5 GiB in the scratch folder and as much free memory for the page cache. On a machine
# others share, `nice -n -20 bench/list_bench.sh ...` (root) keeps their load out of the figures.
# Usage: list_bench.sh ZORV_MD5 [SCRATCH_FOLDER] [LANE_BENCH]
set -euo pipefail
program=$(realpath "$1")
scratch=${2:-/tmp/zorv-md5-list-bench}
lane_bench=$(realpath -m "${3:-$(dirname "$program")/../../bench/lane_bench}")
mkdir -p "$scratch"/{small,large,medium,mix}
cd "$scratch"

make_set() {  # folder, count, bytes each
  local folder=$1 count=$2 size=$3
  [[ -f $folder/MD5SUMS ]] && return
  for i in $(seq 1 "$count"); do head -c "$size" /dev/urandom >"$folder/f$i.bin"; done
  (cd "$folder" && md5sum f*.bin >MD5SUMS.part && mv MD5SUMS.part MD5SUMS)
}
make_set small 2000 524288
make_set large 4 268435456
make_set medium 32 33554432
if [[ ! -f mix/MD5SUMS ]]; then
  for i in 1 2; do head -c 1073741824 /dev/urandom >"mix/big$i.bin"; done
  (cd mix && sed 's|  f|  ../small/f|' ../small/MD5SUMS >MD5SUMS.part && md5sum big1.bin big2.bin >>MD5SUMS.part &&
    mv MD5SUMS.part MD5SUMS)
fi

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
vendor=$(sed -n 's/^vendor_id[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cpu_model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Processor: $model ($vendor, family $family, model $cpu_model, $(nproc) cores); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
[[ -x $lane_bench ]] && "$lane_bench" | tail -n +2
single_stream_gib=""
if [[ -x $lane_bench ]]; then
  single_stream_gib=$("$lane_bench" | sed -n 's/^single-stream kernel ([a-z0-9]*): \([0-9]*\) MB\/s/\1/p')
fi

# Seconds of wall time, peak resident KiB and CPU seconds of a command run in the list's folder.
measure() {  # folder, command...
  local folder=$1
  shift
  (cd "$folder" && /usr/bin/time -f '%e %M %U %S' "$@" >/dev/null 2>"$scratch/time.log" || true)
  tail -n 1 "$scratch/time.log" | awk '{ print $1, $2, $3 + $4 }'
}
tools=("zorv-md5 --check" "md5sum -c" "cat (copy alone)")
command -v rhash >/dev/null && tools+=("rhash --md5 -c")
for set in small large medium mix; do
  declare -A best=() memory=() cpu=()
  mapfile -t names < <(sed 's/^[0-9a-f]*  //' "$set/MD5SUMS")
  (cd "$set" && cat "${names[@]}" >/dev/null)
  for _ in 1 2 3; do
    for tool in "${tools[@]}"; do
      case $tool in
        zorv*) read -r seconds kib cpu_seconds < <(measure "$set" "$program" --check --quiet MD5SUMS) ;;
        md5sum*) read -r seconds kib cpu_seconds < <(measure "$set" md5sum -c --quiet MD5SUMS) ;;
        rhash*) read -r seconds kib cpu_seconds < <(measure "$set" rhash --md5 --skip-ok --check MD5SUMS) ;;
        cat*) read -r seconds kib cpu_seconds < <(measure "$set" sh -c 'sed "s/^[0-9a-f]*  //" MD5SUMS | xargs -d "\n" cat') ;;
      esac
      if [[ -z ${best[$tool]:-} ]] || awk -v a="$seconds" -v b="${best[$tool]}" 'BEGIN { exit !(a < b) }'; then
        best[$tool]=$seconds
        memory[$tool]=$kib
        cpu[$tool]=$cpu_seconds
      fi
    done
  done
  kernels=$(cd "$set" && ZORV_MD5_BATCH_REPORT=1 "$program" --check --quiet MD5SUMS 2>&1 >/dev/null | sed -n 's/^batch: //p')
  count=$(wc -l <"$set/MD5SUMS")
  echo "$set: $count cached files, $(du -shL "$set" | cut -f1) in the folder; best of 3 interleaved rounds; zorv-md5's $kernels"
  for tool in "${tools[@]}"; do
    awk -v t="$tool" -v s="${best[$tool]}" -v m="${memory[$tool]}" -v md="${best[md5sum -c]}" -v c="${cpu[$tool]}" \
      'BEGIN { printf "  %-18s %6.2f s  %5.2fx md5sum -c  CPU %5.2f s  peak %6.1f MiB\n", t, s, md / s, c, m / 1024 }'
  done
  if [[ $set == mix && -n $single_stream_gib ]]; then
    awk -v mbs="$single_stream_gib" -v md="${best[md5sum -c]}" 'BEGIN { s = 1073741824 / (mbs * 1e6);
      printf "  limit: 1 GiB at the single-stream kernel alone %.2f s, %.2fx md5sum -c\n", s, md / s }'
  fi
  unset best memory cpu
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
