#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test; then builds
# again with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
# and runs the whole suite once more against that build, where any report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh
ctest --test-dir build --output-on-failure -j2 --timeout 600

# The black-box tests run build-asan's own program, so its reports count
# too: the test runner fails on any sanitizer report on a child's standard
# error, and the sanitizers make the program exit non-zero.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNAPDECK_SANITIZE=ON > /dev/null
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 600
