#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# md5file digests files whose names are not UTF-8 and prints each name byte for byte, under a
# UTF-8 locale and under the C locale alike; its digests agree with md5sum's.
set -euo pipefail
md5file=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
names=($'r\xe5d.bin' $'\xff\xfe.bin' 'plain.bin')
for name in "${names[@]}"; do printf 'content of %s' "$name" >"$folder/$name"; done

for locale in C.UTF-8 C; do
  for name in "${names[@]}"; do
    path="$folder/$name"
    expected="$(md5sum <"$path" | cut -c1-32 | tr a-f A-F)  $path"
    actual=$(LC_ALL=$locale LANG=$locale "$md5file" "$path")
    if [[ "$actual" != "$expected" ]]; then
      echo "LC_ALL=$locale: expected $(printf %q "$expected"), got $(printf %q "$actual")" >&2
      exit 1
    fi
  done
done
echo "md5file: ${#names[@]} names under C.UTF-8 and C"
