#!/usr/bin/env bash
# Runs the program under Apache with mod_cgid on 127.0.0.1 and checks its
# responses through curl.  Usage: apache.sh PATH-TO-BUILT-PROGRAM
. "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
work=$(mktemp -d /tmp/snapdeck-apache-XXXXXX)
chmod 755 "$work"
port=$(free_port)
modules=/usr/lib/apache2/modules

stop() {
  if [ -f "$work/httpd.pid" ]; then kill "$(cat "$work/httpd.pid")" 2>/dev/null || true; sleep 0.5; fi
  rm -rf "$work"
}
trap stop EXIT

make_program_dir "$work/cgi-bin" "$program"
cat > "$work/httpd.conf" <<CONF
ServerRoot "$work"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$work/httpd.pid"
ErrorLog "$work/error.log"
LogLevel warn
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule alias_module $modules/mod_alias.so
LoadModule cgid_module $modules/mod_cgid.so
ScriptSock "$work/cgid.sock"
User $(server_user)
Group $(id -gn "$(server_user)")
ScriptAlias /cgi-bin/snapdeck "$work/cgi-bin/snapdeck"
<Directory "$work/cgi-bin">
  Require all granted
</Directory>
CONF
/usr/sbin/apache2 -f "$work/httpd.conf" -k start
wait_for_port "$port"

base="http://127.0.0.1:$port/cgi-bin/snapdeck"
# The apology page, with the exact bytes a browser receives.
body=$(mktemp)
fetch "$base?" "$body" > /dev/null
expected=$'<b>Sorry,</b><br>The banner program could not complete your request <br>\r\nProblem: Unknown GET\r\n<br><br><br><p><center><font size=-2>Snapdeck photo gateway</font></center></body></html>\r\n'
[ "$(cat "$body"; echo x)" = "${expected}x" ] || fail "apology page differs: $(od -c "$body" | head)"
rm -f "$body"
expect_response "$base?x" 200 text/html

for extra in "$(dirname "$0")"/apache.d/*.sh; do
  [ -e "$extra" ] && . "$extra"
done
if grep -E 'AH0|segfault' "$work/error.log" | grep -v 'AH00558\|resuming normal\|caught SIGTERM\|AH00489\|AH00094' ; then
  fail "Apache logged errors"
fi
echo "apache: all checks passed"
