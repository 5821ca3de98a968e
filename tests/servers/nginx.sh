#!/usr/bin/env bash
# Runs the program under nginx and fcgiwrap on 127.0.0.1, configured by
# deploy/nginx, and checks its answers through curl.
# Usage: nginx.sh PATH-TO-BUILT-PROGRAM
. "$(dirname "$0")/lib.sh"

fcgiwrap=
stop_server() {
  stop_pid_file "$work/nginx.pid"
  if [ -n "$fcgiwrap" ]; then kill "$fcgiwrap" 2>/dev/null || true; wait "$fcgiwrap" 2>/dev/null || true; fi
}
begin_test nginx "$1"

# fcgiwrap runs the program as the server's user, listening in a directory
# of that user's.
mkdir "$work/tmp" "$work/run"
chown "$(server_user)" "$work/run"
socket=$work/run/fcgiwrap.sock
fill "$root/deploy/nginx/snapdeck.conf" PROGRAM_DIR="$work/program" URL_PATH="$url_path" \
  FCGIWRAP_SOCKET="$socket" > "$work/snapdeck.conf"
cp "$root/deploy/nginx/snapdeck-http.conf" "$work/snapdeck-http.conf"
narrow_local_addresses "$work/snapdeck-http.conf"
fill "$root/deploy/nginx/standalone.conf" WORK_DIR="$work" PORT="$port" \
  SERVER_USER="$(server_user)" SERVER_GROUP="$(server_group)" DOCUMENT_ROOT="$work/www" \
  HTTP_SNIPPET="$work/snapdeck-http.conf" SNIPPET="$work/snapdeck.conf" > "$work/nginx.conf"

read -r -a as_user <<< "$(as_server_user)"
"${as_user[@]}" /usr/sbin/fcgiwrap -s "unix:$socket" &
fcgiwrap=$!
for _ in $(seq 1 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "fcgiwrap did not start"
/usr/sbin/nginx -q -t -e "$work/error.log" -p "$work" -c "$work/nginx.conf" || fail "configuration"
/usr/sbin/nginx -e "$work/error.log" -p "$work" -c "$work/nginx.conf"
wait_for_port "$port"

check_page text/html
check_commands "http://127.0.0.1:$port$url_path" "$work/program"
# The program saw the SERVER_SOFTWARE that makes it answer with "Status:".
fetch --interface 127.0.0.2 "http://127.0.0.1:$port$url_path?S" "$work.body" > /dev/null
grep -q 'Apache-style CGI' "$work.body" || fail "SERVER_SOFTWARE did not reach the program"
echo "ok   SERVER_SOFTWARE names Apache-style CGI"

run_extra_checks nginx
if grep -E '\[(error|crit|alert|emerg)\]' "$work/error.log"; then fail "nginx logged errors"; fi
echo "nginx: all checks passed"
