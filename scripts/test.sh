#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a Debian 12 machine, builds Zorv-MD5 and runs every test: a Release build, its Debian
# package installed into a fresh Debian 12 root, the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows build of the engine and the platform layer under
# Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
# Debian's source of the installed coreutils, whose own md5sum tests run against the program.
bash scripts/coreutils-source.sh >/dev/null

# Every file says its licence and copyright (REUSE).
reuse lint --quiet || { reuse lint; exit 1; }

export QT_QPA_PLATFORM=offscreen
export QTEST_FUNCTION_TIMEOUT=120000
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZORV_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE coreutils
# coreutils' own md5sum tests, each case told.
ctest --test-dir build --output-on-failure --verbose -L coreutils
bash scripts/test-package.sh

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_SANITIZE=ON -DZORV_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

bash scripts/test-windows.sh
