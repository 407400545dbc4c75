#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Making checksum lists of whole trees, cached, best of 3 interleaved rounds, beside the peers on
# the same files: a tree of 10,000 files from 1 KiB to 1 MiB (sizes log-uniform, fixed seed) in
# 100 folders against find | xargs md5sum, hashdeep -r and rhash -r; 2,000 files of 512 KiB
# against cat copying them to /dev/null (the limit); 4 files of 1 GiB against md5sum. Also the
# peak memory of each. hashdeep and rhash are Debian packages (apt-get install hashdeep rhash);
# a peer that is missing is left out. Usage: tree_bench.sh ZORV_MD5 [SCRATCH_FOLDER]
set -euo pipefail
program=$(realpath "$1")
scratch=${2:-/tmp/zorv-md5-tree-bench}
mkdir -p "$scratch"
cd "$scratch"

if [[ ! -f tree.done ]]; then
  rm -rf tree && mkdir tree
  python3 - <<'PYTHON'
import math, os, random
random.seed(1321)
noise = os.urandom(1 << 20)
for i in range(10000):
    folder = "tree/d%02d" % (i % 100)
    os.makedirs(folder, exist_ok=True)
    size = int(math.exp(random.uniform(math.log(1024), math.log(1 << 20))))
    start = random.randrange(0, (1 << 20) - size + 1)
    with open("%s/f%05d.bin" % (folder, i), "wb") as f:
        f.write(noise[start:start + size])
PYTHON
  touch tree.done
fi
if [[ ! -f small.done ]]; then
  rm -rf small && mkdir small
  for i in $(seq 1 2000); do head -c 524288 /dev/urandom >"small/f$i.bin"; done
  touch small.done
fi
if [[ ! -f large.done ]]; then
  rm -rf large && mkdir large
  for i in 1 2 3 4; do head -c 1073741824 /dev/urandom >"large/f$i.bin"; done
  touch large.done
fi

vendor=$(sed -n 's/^vendor_id[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Processor: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)" \
     "($vendor, family $family, model $model, $(nproc) cores); load: $(cut -d' ' -f1-3 /proc/loadavg)"

# Seconds of wall time and peak resident KiB of a command run in a folder.
measure() {  # folder, command...
  local folder=$1
  shift
  (cd "$folder" && /usr/bin/time -f '%e %M' "$@" >/dev/null 2>"$scratch/time.log" || true)
  tail -n 1 "$scratch/time.log"
}

run() {  # the set's folder, its title, the tool the times are compared with, then the tools
  local set=$1 title=$2 peer=$3
  shift 3
  local -a tools=("$@")
  declare -A best=() memory=()
  find "$set" -type f -exec cat {} + >/dev/null
  for _ in 1 2 3; do
    for tool in "${tools[@]}"; do
      case $tool in
        zorv-md5*) read -r seconds kib < <(measure "$set" "$program" --sum -r .) ;;
        find*) read -r seconds kib < <(measure "$set" sh -c 'find . -type f -print0 | xargs -0 md5sum') ;;
        md5sum) read -r seconds kib < <(measure "$set" sh -c 'md5sum f*') ;;
        hashdeep*) read -r seconds kib < <(measure "$set" hashdeep -r -c md5 .) ;;
        rhash*) read -r seconds kib < <(measure "$set" rhash -r --md5 .) ;;
        cat*) read -r seconds kib < <(measure "$set" sh -c 'find . -type f -exec cat {} + >/dev/null') ;;
      esac
      if [[ -z ${best[$tool]:-} ]] || awk -v a="$seconds" -v b="${best[$tool]}" 'BEGIN { exit !(a < b) }'; then
        best[$tool]=$seconds
        memory[$tool]=$kib
      fi
    done
  done
  echo "$title, best of 3 interleaved rounds:"
  for tool in "${tools[@]}"; do
    awk -v t="$tool" -v s="${best[$tool]}" -v m="${memory[$tool]}" -v p="${best[$peer]}" \
      'BEGIN { printf "  %-24s %7.2f s  %5.2f x the time of zorv-md5  peak %6.1f MiB\n", t, s, s / p, m / 1024 }'
  done
}

peers=("find | xargs md5sum")
command -v hashdeep >/dev/null && peers+=("hashdeep -r -c md5")
command -v rhash >/dev/null && peers+=("rhash -r --md5")
run tree "10,000 files of 1 KiB to 1 MiB in 100 folders" "zorv-md5 --sum -r" "zorv-md5 --sum -r" "${peers[@]}"
run small "2,000 files of 512 KiB" "zorv-md5 --sum -r" "zorv-md5 --sum -r" "cat (copy alone)"
run large "4 files of 1 GiB" "zorv-md5 --sum -r" "zorv-md5 --sum -r" "md5sum"
