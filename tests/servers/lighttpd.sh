#!/usr/bin/env bash
# Runs the program under lighttpd with mod_cgi on 127.0.0.1, configured by
# deploy/lighttpd, and checks its answers through curl.
# Usage: lighttpd.sh PATH-TO-BUILT-PROGRAM
. "$(dirname "$0")/lib.sh"

server=
stop_server() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
}
begin_test lighttpd "$1"

# lighttpd opens its log after taking on the server's user.
mkdir "$work/logs"
chown "$(server_user)" "$work/logs"
fill "$root/deploy/lighttpd/snapdeck.conf" PROGRAM_DIR="$work/program" URL_PATH="$url_path" > "$work/snapdeck.conf"
narrow_local_addresses "$work/snapdeck.conf"
fill "$root/deploy/lighttpd/standalone.conf" WORK_DIR="$work" LOG_DIR="$work/logs" PORT="$port" \
  SERVER_USER="$(server_user)" SERVER_GROUP="$(server_group)" DOCUMENT_ROOT="$work/www" \
  SNIPPET="$work/snapdeck.conf" > "$work/lighttpd.conf"

/usr/sbin/lighttpd -tt -f "$work/lighttpd.conf" || fail "configuration"
/usr/sbin/lighttpd -D -f "$work/lighttpd.conf" &
server=$!
wait_for_port "$port"

check_page "text/html; charset=utf-8"
check_commands "http://127.0.0.1:$port$url_path" "$work/program"

run_extra_checks lighttpd
if grep -v -E 'server started|server stopped' "$work/logs/error.log"; then fail "lighttpd logged errors"; fi
echo "lighttpd: all checks passed"
