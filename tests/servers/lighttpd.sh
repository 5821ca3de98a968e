#!/usr/bin/env bash
# Runs the program under lighttpd with mod_cgi on 127.0.0.1, configured by
# deploy/lighttpd, and checks its answers through curl.
# Usage: lighttpd.sh PATH-TO-BUILT-PROGRAM
. "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
work=$(mktemp -d /tmp/snapdeck-lighttpd-XXXXXX)
chmod 755 "$work"
port=$(free_port)
server=

stop() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work" "$work".body "$work".picture
}
trap stop EXIT

make_program_dir "$work/program" "$program"
mkdir "$work/www" "$work/logs"
chown "$(server_user)" "$work/logs"
fill "$root/deploy/demo/index.html" URL_PATH="$url_path" > "$work/www/index.html"
fill "$root/deploy/lighttpd/snapdeck.conf" PROGRAM_DIR="$work/program" URL_PATH="$url_path" > "$work/snapdeck.conf"
narrow_local_addresses "$work/snapdeck.conf"
fill "$root/deploy/lighttpd/standalone.conf" WORK_DIR="$work" LOG_DIR="$work/logs" PORT="$port" \
  SERVER_USER="$(server_user)" SERVER_GROUP="$(server_group)" DOCUMENT_ROOT="$work/www" \
  SNIPPET="$work/snapdeck.conf" > "$work/lighttpd.conf"

/usr/sbin/lighttpd -tt -f "$work/lighttpd.conf" || fail "configuration"
/usr/sbin/lighttpd -D -f "$work/lighttpd.conf" &
server=$!
wait_for_port "$port"

expect_response "http://127.0.0.1:$port/" 200 "text/html; charset=utf-8" "$work.body"
grep -q "$url_path?I1" "$work.body" || fail "the demo page does not embed the program"
check_commands "http://127.0.0.1:$port$url_path" "$work/program"

run_extra_checks lighttpd
if grep -v -E 'server started|server stopped' "$work/logs/error.log"; then fail "lighttpd logged errors"; fi
echo "lighttpd: all checks passed"
