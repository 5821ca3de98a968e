#!/usr/bin/env bash
# Installs the browser test's one package from the npm registry when it is
# missing or older than the lock file, then runs the test.
# Usage: run.sh PATH-TO-BUILT-PROGRAM OUTPUT-DIRECTORY
set -euo pipefail
program=$(realpath "$1")
output=$(realpath -m "$2")
cd "$(dirname "$0")"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node demo_test.mjs "$program" "$output"
