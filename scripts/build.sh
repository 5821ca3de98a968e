#!/usr/bin/env bash
# Builds Snapdeck into build/ (the program is build/snapdeck).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
cmake --build build -j"$(nproc)"
