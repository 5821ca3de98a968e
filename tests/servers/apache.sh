#!/usr/bin/env bash
# Runs the program under Apache with mod_cgid on 127.0.0.1, configured by
# deploy/apache, and checks its answers through curl.
# Usage: apache.sh PATH-TO-BUILT-PROGRAM
. "$(dirname "$0")/lib.sh"

stop_server() { stop_pid_file "$work/httpd.pid"; }
begin_test apache "$1"

fill "$root/deploy/apache/snapdeck.conf" PROGRAM_DIR="$work/program" URL_PATH="$url_path" > "$work/snapdeck.conf"
narrow_local_addresses "$work/snapdeck.conf"
fill "$root/deploy/apache/standalone.conf" WORK_DIR="$work" PORT="$port" \
  SERVER_USER="$(server_user)" SERVER_GROUP="$(server_group)" DOCUMENT_ROOT="$work/www" \
  SNIPPET="$work/snapdeck.conf" > "$work/httpd.conf"

/usr/sbin/apache2 -t -f "$work/httpd.conf" 2> /dev/null || /usr/sbin/apache2 -t -f "$work/httpd.conf" || fail "configuration"
/usr/sbin/apache2 -f "$work/httpd.conf" -k start
wait_for_port "$port"

check_page text/html
check_commands "http://127.0.0.1:$port$url_path" "$work/program"

run_extra_checks apache
# AH01630 reports the refused S and L requests.
if grep -E 'AH0|segfault' "$work/error.log" | grep -v 'AH00558\|resuming normal\|caught SIGTERM\|AH00489\|AH00094\|AH01630' ; then
  fail "Apache logged errors"
fi
echo "apache: all checks passed"
