#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A slow disk, made here: a file system on a loop device whose reads the kernel paces (cgroup v1
# blkio throttle, or v2 io.max), with the kernel's usual read-ahead of 128 KiB. A 512 MiB file
# read from it with the page cache dropped before each run, interleaved rounds: reading alone,
# md5sum, and md5file (FileDigest, which reads ahead on a thread of its own), beside the digest
# of the cached file alone. Reading and digesting overlapped come near the larger of the two,
# not their sum. Root only. Usage: paced_read.sh MD5FILE [MB_PER_SECOND]
set -euo pipefail
md5file=$1
rate=${2:-600}
if ((EUID != 0)); then
  echo "paced read: not measured, it needs root (a loop device, a cgroup, dropping the page cache)"
  exit 0
fi
work=$(mktemp -d)
device=
group=
cleanup() {
  [[ -n $group ]] && rmdir "$group" 2>/dev/null
  mountpoint -q "$work/mnt" && umount "$work/mnt"
  [[ -n $device ]] && losetup -d "$device"
  rm -rf "$work"
}
trap cleanup EXIT
truncate -s 640M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"
device=$(losetup -f --show "$work/disk.img") || { echo "paced read: not measured, no loop device here"; exit 0; }
mkdir "$work/mnt"
mount "$device" "$work/mnt"
head -c 512M /dev/urandom >"$work/mnt/file.bin"
sync
echo 128 >"/sys/block/$(basename "$device")/queue/read_ahead_kb"
numbers=$(lsblk -dno MAJ:MIN "$device" | tr -d ' ')
bytes=$((rate * 1000 * 1000))
if [[ -d /sys/fs/cgroup/blkio ]]; then
  group=/sys/fs/cgroup/blkio/zorv-md5-paced
  mkdir -p "$group"
  echo "$numbers $bytes" >"$group/blkio.throttle.read_bps_device"
elif [[ -f /sys/fs/cgroup/cgroup.controllers ]] && grep -qw io /sys/fs/cgroup/cgroup.controllers; then
  echo "+io" >/sys/fs/cgroup/cgroup.subtree_control 2>/dev/null || true
  group=/sys/fs/cgroup/zorv-md5-paced
  mkdir -p "$group"
  echo "$numbers rbps=$bytes" >"$group/io.max"
else
  echo "paced read: not measured, no cgroup here can pace a device's reads"
  exit 0
fi

# Seconds of wall time for a command run in the paced group, the page cache dropped first.
paced() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
  bash -c 'echo $$ >"$1/cgroup.procs"; shift; start=$(date +%s.%N); "$@" >/dev/null; awk -v a="$(date +%s.%N)" -v b="$start" "BEGIN { print a - b }"' _ "$group" "$@"
}
declare -A best=()
keep() { if [[ -z ${best[$1]:-} ]] || awk -v a="$2" -v b="${best[$1]}" 'BEGIN { exit !(a < b) }'; then best[$1]=$2; fi; }
for _ in 1 2 3; do
  keep "reading alone" "$(paced cat "$work/mnt/file.bin")"
  keep "md5sum" "$(paced md5sum "$work/mnt/file.bin")"
  keep "md5file" "$(paced "$md5file" "$work/mnt/file.bin")"
  cat "$work/mnt/file.bin" >/dev/null
  start=$(date +%s.%N)
  "$md5file" "$work/mnt/file.bin" >/dev/null
  keep "digest alone (cached)" "$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN { print a - b }')"
done
echo "A 512 MiB file on a disk paced at $rate MB/s (read-ahead 128 KiB), best of 3 interleaved rounds:"
for name in "reading alone" "digest alone (cached)" "md5sum" "md5file"; do
  printf '  %-22s %6.3f s\n' "$name" "${best[$name]}"
done
awk -v r="${best[reading alone]}" -v d="${best[digest alone (cached)]}" \
  'BEGIN { printf "  sum of reading and digesting %.3f s, the larger of them %.3f s\n", r + d, (r > d ? r : d) }'
