#!/usr/bin/env bash
# The main job: installs what is missing, builds, and serves a demo page
# with Snapdeck under lighttpd on 127.0.0.1 until Ctrl-C.  The page shows
# random pictures from a sample folder made on the spot, pictures fitted to
# boxes, and links to the other commands.
# SNAPDECK_PORT chooses the port (default 8080, or a free one when taken).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh demo
scripts/build.sh --program-only
exec scripts/demo-server.sh build/snapdeck
