#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshots of the window in both languages under Xvfb (after a build).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs
for language in ENGLISH SWEDISH; do
  xvfb-run -a -s "-screen 0 800x500x24" bash scripts/screenshot.sh "docs/window-${language,,}.png" "/$language"
done
