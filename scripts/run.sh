#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Zorv-MD5 in Release and digests the files given.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
exec build/bench/md5file "$@"
