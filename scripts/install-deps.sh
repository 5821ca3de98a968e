#!/usr/bin/env bash
# Installs the Debian packages Snapdeck needs, when they are missing.
# Usage: install-deps.sh [build|test|demo|fuzz|all]   (default: build)
set -euo pipefail

build=(cmake g++ make pkg-config libjpeg62-turbo-dev libgif-dev googletest libgtest-dev)
# The tests run the program under Apache, lighttpd and nginx with fcgiwrap,
# and look at the demo page in Chromium driven from Node.js.
test=(apache2 lighttpd nginx fcgiwrap chromium curl imagemagick libjpeg-turbo-progs giflib-tools python3)
demo=(lighttpd imagemagick curl)
fuzz=(clang libclang-rt-14-dev imagemagick)

case ${1:-build} in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" "${test[@]}") ;;
  demo) wanted=("${build[@]}" "${demo[@]}") ;;
  fuzz) wanted=("${build[@]}" "${fuzz[@]}") ;;
  all) wanted=("${build[@]}" "${test[@]}" "${demo[@]}" "${fuzz[@]}") ;;
  *) echo "usage: $0 [build|test|demo|fuzz|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
# Node.js and npm may come from elsewhere than Debian (with npm inside the
# nodejs package); Debian's are only wanted when there is no npm at all.
case ${1:-build} in
  test|all) command -v npm > /dev/null || missing+=(nodejs npm) ;;
esac
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
