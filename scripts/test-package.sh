#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from the Release build in build/ and installs it into a fresh
# Debian 12 root made with debootstrap (minbase), where apt brings its dependencies; then runs
# the installed program there (--version and --help, which need no display) and checks what
# the package put in place. A pristine root is kept in /var/cache/zorv-md5 for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

(cd build && cpack -G DEB >/dev/null 2>&1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
package=build/zorv-md5_${version}_$(dpkg --print-architecture).deb
echo "Package: $package"
dpkg-deb -I "$package" | sed -n 's/^ \(Package\|Version\|Depends\|Recommends\):/  \1:/p'
# A Wayland session runs the program natively only with Qt's Wayland platform.
dpkg-deb -f "$package" Recommends | grep -qw qt6-wayland || { echo "FAIL: qt6-wayland is not recommended" >&2; exit 1; }

# Debian's own checkers: lintian (an error or a warning fails), and the protections of the program.
lintian --allow-root --fail-on error,warning --pedantic -I -E "$package"
unpacked=$(mktemp -d)
dpkg-deb -x "$package" "$unpacked"
hardening-check "$unpacked/usr/bin/zorv-md5"
# hardening-check knows stack clash protection only by the probing loop of a frame far past a
# page; the program's few large frames are probed page by page, which it does not look for.
probes=$(objdump -d "$unpacked/usr/bin/zorv-md5" | grep -c -E 'orq? +\$0x0,\(%rsp\)') ||
  { echo "FAIL: no stack clash probes in the program" >&2; exit 1; }
echo " Stack clash probes, page by page: $probes"
rm -rf "$unpacked"

expected_files=(/usr/bin/zorv-md5 /usr/share/applications/se.zorv.zorvmd5.desktop
                /usr/share/metainfo/se.zorv.zorvmd5.metainfo.xml /usr/share/man/man1/zorv-md5.1.gz
                /usr/share/icons/hicolor/256x256/apps/se.zorv.zorvmd5.png /usr/share/doc/zorv-md5/copyright
                /usr/share/doc/zorv-md5/changelog.gz)

pristine=/var/cache/zorv-md5/bookworm-minbase
if [[ ! -x $pristine/usr/bin/apt-get ]]; then
  rm -rf "$pristine" "$pristine.part"
  mkdir -p "$(dirname "$pristine")"
  mirror=$(sed -n 's/^URIs: \(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
  if ! debootstrap --variant=minbase bookworm "$pristine.part" "${mirror:-http://deb.debian.org/debian}" >/dev/null 2>&1; then
    # No Debian mirror from here: install with dpkg into an empty root instead, on this machine's
    # libraries, and check what the package holds.
    echo "debootstrap could not make a root (no mirror?): checking with dpkg --root instead"
    root=$(mktemp -d)
    trap 'rm -rf "$root" "$pristine.part"' EXIT
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    dpkg --root="$root" --force-depends --force-script-chrootless -i "$package" >/dev/null 2>&1
    for file in "${expected_files[@]}"; do test -e "$root$file"; done
    [[ $("$root/usr/bin/zorv-md5" --version) == "Zorv-MD5 $version" ]]
    echo "The package installs with dpkg --root and runs: Zorv-MD5 $version"
    exit 0
  fi
  mv "$pristine.part" "$pristine"
fi

root=$(mktemp -d /var/tmp/zorv-md5-root.XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
cp -a "$pristine/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
# No services start in the root, as in a container.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
cp "$package" "$root/tmp/"
inside() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@"; }
if ! { inside apt-get update -qq && inside apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$package")"; } \
    >"$root/apt.log" 2>&1; then
  cat "$root/apt.log" >&2
  echo "FAIL: the package does not install into a fresh Debian 12 root" >&2
  exit 1
fi

answer=$(inside zorv-md5 --version)
[[ $answer == "Zorv-MD5 $version" ]] || { echo "FAIL: the installed zorv-md5 --version printed: $answer" >&2; exit 1; }
inside zorv-md5 /SWEDISH --help | head -n 1 | grep -qx "Användning: zorv-md5 \[/SWEDISH | /ENGLISH\] \[FIL\]"
for file in "${expected_files[@]}" /usr/share/qt6/translations/qt_sv.qm; do
  inside test -e "$file" || { echo "FAIL: $file is not in the installed root" >&2; exit 1; }
done
echo "The package installs into a fresh Debian 12 root and runs there: $answer"
