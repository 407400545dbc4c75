#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fetches Debian's source of the installed coreutils, whose own md5sum tests the test command
# runs against this program (tests/coreutils_suite.sh), into a cache outside the clone:
# ${ZORV_CACHE:-/var/cache/zorv-md5}/coreutils-VERSION/. Once there it is kept; a new coreutils
# version fetches its own. Needs root (apt) the first time. Prints the source folder.
set -euo pipefail

version=$(dpkg-query -W -f='${Version}' coreutils)
upstream=${version#*:}
upstream=${upstream%-*}
cache=${ZORV_CACHE:-/var/cache/zorv-md5}
home=$cache/coreutils-$version
source_dir=$home/coreutils-$upstream

if [[ -f $home/fetched && -f $source_dir/tests/misc/md5sum.pl ]]; then
  echo "$source_dir"
  exit 0
fi

# The source stanza of the installed version, as apt knows it.
source_record() {
  apt-cache showsrc coreutils 2>/dev/null | awk -v version="$version" '
    BEGIN { RS = ""; ORS = "\n\n" } $0 ~ ("(^|\n)Version: " version "(\n|$)") { print; exit }'
}

if [[ -z $(source_record) ]]; then
  # Debian's source entries beside its binary ones, same archives, suites and components, in a
  # file of our own so that the system's is never edited.
  list=/etc/apt/sources.list.d/zorv-md5-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    entries=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      /etc/apt/sources.list.d/debian.sources)
  else
    list=/etc/apt/sources.list.d/zorv-md5-deb-src.list
    entries=$(sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list 2>/dev/null || true)
  fi
  [[ -n $entries ]] || { echo "No Debian package source is configured to take source entries from." >&2; exit 1; }
  if [[ ! -f $list || $(cat "$list") != "$entries" ]]; then
    printf '%s\n' "$entries" > "$list"
  fi
  apt-get update -o DPkg::Lock::Timeout=600 >/dev/null
  [[ -n $(source_record) ]] || { echo "Debian's archive offers no source of coreutils $version." >&2; exit 1; }
fi

# Fetched into a folder of its own, and put in place only once whole and checked.
mkdir -p "$cache"
work=$(mktemp -d "$cache/.coreutils-fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
chown _apt "$work" 2>/dev/null || true  # apt downloads as _apt where it may
(cd "$work" && apt-get source -q "coreutils=$version" >fetch.log 2>&1) || {
  cat "$work/fetch.log" >&2
  echo "apt-get source coreutils=$version failed." >&2
  exit 1
}

# What was fetched is what Debian's signed index names: every file of the stanza with its
# SHA-256 (apt checked them too, and dpkg-source the .dsc's own list), and the unpacked tree.
record=$(source_record)
checksums=$(awk '/^Checksums-Sha256:/ { on = 1; next } on && /^ / { print $1 "  " $3; next } { on = 0 }' <<<"$record")
grep -qF "coreutils_${version#*:}.dsc" <<<"$checksums" \
  || { echo "The source stanza of coreutils $version names no .dsc." >&2; exit 1; }
(cd "$work" && sha256sum --check --quiet --strict <<<"$checksums") \
  || { echo "The fetched source of coreutils $version does not match Debian's index." >&2; exit 1; }
fetched_dir=$work/coreutils-$upstream
for needed in tests/Coreutils.pm tests/CuTmpdir.pm tests/CuSkip.pm tests/init.sh init.cfg tests/misc/md5sum.pl tests/misc/tty-eof.pl; do
  [[ -f $fetched_dir/$needed ]] || { echo "The source of coreutils $version lacks $needed." >&2; exit 1; }
done

rm -rf "$home"
mkdir -p "$home"
mv "$work"/* "$home"/
printf '%s\n' "$checksums" > "$home/fetched"
echo "$source_dir"
