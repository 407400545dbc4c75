#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checking whole lists, cached: 2,000 files of 512 KiB and 4 files of 256 MiB (1 GiB each), with
# zorv-md5 --check against md5sum -c and rhash --check on the same lists, best of 3 interleaved
# rounds, beside copying the same bytes from the page cache (cat), the limit. Also the peak
# memory of each. Usage: list_bench.sh ZORV_MD5 [SCRATCH_FOLDER]
set -euo pipefail
program=$(realpath "$1")
scratch=${2:-/tmp/zorv-md5-list-bench}
mkdir -p "$scratch/small" "$scratch/large"
cd "$scratch"
if [[ ! -f small/MD5SUMS ]]; then
  for i in $(seq 1 2000); do head -c 524288 /dev/urandom >"small/f$i.bin"; done
  (cd small && md5sum f*.bin >MD5SUMS.part && mv MD5SUMS.part MD5SUMS)
fi
if [[ ! -f large/MD5SUMS ]]; then
  for i in 1 2 3 4; do head -c 268435456 /dev/urandom >"large/f$i.bin"; done
  (cd large && md5sum f*.bin >MD5SUMS.part && mv MD5SUMS.part MD5SUMS)
fi

processor=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Processor: $processor ($(sed -n 's/^vendor_id[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores)"
ZORV_MD5_LANES= "$program" --version >/dev/null

# Seconds of wall time and peak resident KiB of a command run in the list's folder.
measure() {  # folder, command...
  local folder=$1
  shift
  (cd "$folder" && /usr/bin/time -f '%e %M' "$@" >/dev/null 2>"$scratch/time.log" || true)
  tail -n 1 "$scratch/time.log"
}
for set in small large; do
  files=(f*.bin)
  declare -A best=() memory=()
  tools=("zorv-md5 --check" "md5sum -c" "cat (copy alone)")
  command -v rhash >/dev/null && tools+=("rhash --md5 -c")
  cat "$set"/f*.bin >/dev/null
  for _ in 1 2 3; do
    for tool in "${tools[@]}"; do
      case $tool in
        zorv*) read -r seconds kib < <(measure "$set" "$program" --check --quiet MD5SUMS) ;;
        md5sum*) read -r seconds kib < <(measure "$set" md5sum -c --quiet MD5SUMS) ;;
        rhash*) read -r seconds kib < <(measure "$set" rhash --md5 --skip-ok --check MD5SUMS) ;;
        cat*) read -r seconds kib < <(measure "$set" sh -c 'cat f*.bin') ;;
      esac
      if [[ -z ${best[$tool]:-} ]] || awk -v a="$seconds" -v b="${best[$tool]}" 'BEGIN { exit !(a < b) }'; then
        best[$tool]=$seconds
        memory[$tool]=$kib
      fi
    done
  done
  count=$(wc -l <"$set/MD5SUMS")
  echo "$count cached files of $(( $(stat -c %s "$set/f1.bin") / 1024 )) KiB, best of 3 interleaved rounds:"
  for tool in "${tools[@]}"; do
    awk -v t="$tool" -v s="${best[$tool]}" -v m="${memory[$tool]}" -v md="${best[md5sum -c]}" \
      'BEGIN { printf "  %-18s %6.2f s  %5.2fx md5sum -c  peak %6.1f MiB\n", t, s, md / s, m / 1024 }'
  done
done
