#!/usr/bin/env bash
# Builds Snapdeck into build/ (the program is build/snapdeck).
# Usage: build.sh [--program-only]   (--program-only skips the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
target=()
if [ "${1:-}" = --program-only ]; then target=(--target snapdeck); shift; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
cmake --build build -j"$(nproc)" "${target[@]}"
