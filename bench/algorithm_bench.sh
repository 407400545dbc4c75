#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checking lists of the other algorithms with zorv-md5 --check beside each algorithm's coreutils
# tool (sha1sum -c, sha224sum -c, sha256sum -c, sha384sum -c, sha512sum -c, b2sum -c) and rhash --check, on the same cached files, best of
# 3 interleaved rounds, with each one's CPU time; the processor, whether it has the SHA extensions
# (sha_ni: OpenSSL's SHA-1 and SHA-256 take them, coreutils' do not) and the cores used. The cases:
#   small   SHA1SUMS, SHA224SUMS, SHA256SUMS, SHA384SUMS, SHA512SUMS and B2SUMS of 2,000 files
#           of 512 KiB, on 2 cores (taskset)
#   large   the same lists of one file of 1.5 GB, on all cores (or those given)
#   B2-256  a list of BLAKE2b-256 digests (b2sum -l 256) of the small files and of the large one
# Goals: the small SHA256SUMS at least 8x sha256sum -c on 2 cores; the large one at least 2x where
# the processor has the SHA extensions; every other case at least as fast as the coreutils tool.
# Needs 2.5 GiB in the scratch folder and as much free memory for the page cache.
# Usage: algorithm_bench.sh ZORV_MD5 [SCRATCH_FOLDER] [CORES_FOR_SMALL] [CORES_FOR_LARGE]
set -euo pipefail
program=$(realpath "$1")
scratch=${2:-/tmp/zorv-md5-algorithm-bench}
small_cores=${3:-0,1}
large_cores=${4:-}
mkdir -p "$scratch"/{small,large}
cd "$scratch"

if [[ ! -f small/.made ]]; then
  for i in $(seq 1 2000); do head -c 524288 /dev/urandom >"small/f$i.bin"; done
  touch small/.made
fi
[[ -f large/image.iso ]] || head -c 1500000000 /dev/urandom >large/image.iso
shopt -s nullglob
for set in small large; do
  (
    cd "$set"
    files=(*.bin *.iso)
    for bits in 1 224 256 384 512; do
      [[ -f SHA${bits}SUMS ]] || "sha${bits}sum" -- "${files[@]}" >"SHA${bits}SUMS"
    done
    [[ -f B2SUMS ]] || b2sum -- "${files[@]}" >B2SUMS
    [[ -f B2-256SUMS.b2 ]] || b2sum -l 256 -- "${files[@]}" >B2-256SUMS.b2
  )
done

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
sha_extensions=$(grep -q -w sha_ni /proc/cpuinfo && echo "with the SHA extensions (sha_ni)" || echo "without the SHA extensions")
echo "Processor: $model, $(nproc) cores, $sha_extensions; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "OpenSSL: $(openssl version 2>/dev/null || echo unknown); coreutils $(sha256sum --version | head -n 1 | awk '{ print $NF }')"

# Seconds of wall time and CPU seconds of a command run in the list's folder.
measure() {  # folder, cores ("" for all), command...
  local folder=$1 cores=$2
  shift 2
  local pin=()
  [[ -n $cores ]] && pin=(taskset -c "$cores")
  (cd "$folder" && /usr/bin/time -f '%e %U %S' "${pin[@]}" "$@" >/dev/null 2>"$scratch/time.log" || true)
  tail -n 1 "$scratch/time.log" | awk '{ print $1, $2 + $3 }'
}

# list, the coreutils tool's command, rhash's option
cases=("SHA1SUMS|sha1sum -c --quiet|--sha1" "SHA224SUMS|sha224sum -c --quiet|--sha224"
       "SHA256SUMS|sha256sum -c --quiet|--sha256" "SHA384SUMS|sha384sum -c --quiet|--sha384"
       "SHA512SUMS|sha512sum -c --quiet|--sha512"
       "B2SUMS|b2sum -c --quiet|--blake2b" "B2-256SUMS.b2|b2sum -c --quiet|")
for set in small large; do
  cores=$large_cores
  [[ $set == small ]] && cores=$small_cores
  files=("$set"/*.bin "$set"/*.iso)
  cat -- "${files[@]}" >/dev/null
  echo
  echo "$set: ${#files[@]} files of $(stat -c %s "${files[0]}") bytes, cores ${cores:-all ($(nproc))}"
  for row in "${cases[@]}"; do
    IFS='|' read -r list coreutils rhash_option <<<"$row"
    declare -A best=() cpu=()
    tools=("zorv-md5" "coreutils")
    [[ -n $rhash_option ]] && command -v rhash >/dev/null && tools+=("rhash")
    for _ in 1 2 3; do
      for tool in "${tools[@]}"; do
        case $tool in
          zorv-md5) read -r seconds cpu_seconds < <(measure "$set" "$cores" "$program" --check --quiet "$list") ;;
          # shellcheck disable=SC2086
          coreutils) read -r seconds cpu_seconds < <(measure "$set" "$cores" $coreutils "$list") ;;
          rhash) read -r seconds cpu_seconds < <(measure "$set" "$cores" rhash "$rhash_option" --skip-ok --check "$list") ;;
        esac
        if [[ -z ${best[$tool]:-} ]] || awk -v a="$seconds" -v b="${best[$tool]}" 'BEGIN { exit !(a < b) }'; then
          best[$tool]=$seconds
          cpu[$tool]=$cpu_seconds
        fi
      done
    done
    # The check must pass, or the figure means nothing.
    (cd "$set" && "$program" --check --quiet "$list" >/dev/null) || echo "  zorv-md5 --check $list FAILED" >&2
    printf '  %-14s' "$list"
    for tool in "${tools[@]}"; do
      printf '  %s %6.2f s (CPU %6.2f s)' "$tool" "${best[$tool]}" "${cpu[$tool]}"
    done
    printf '  zorv-md5 %.2fx %s\n' "$(awk -v a="${best[coreutils]}" -v b="${best[zorv-md5]}" 'BEGIN { print a / b }')" "${coreutils%% *}"
    unset best cpu
  done
done
