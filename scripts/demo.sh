#!/usr/bin/env bash
# The main job: installs what is missing, builds, and answers one request
# the way a web server would, printing the response.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp build/snapdeck "$work/"
env -i GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=GET QUERY_STRING="${1:-S}" SERVER_SOFTWARE=demo \
  "$work/snapdeck" < /dev/null
