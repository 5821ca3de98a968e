#!/usr/bin/env bash
# Serves the Snapdeck demo with lighttpd on 127.0.0.1 until Ctrl-C (or
# SIGTERM): a temporary directory receives a program directory with a copy
# of the program and its Photodirs.txt, a folder of sample photographs, the
# demo page and the server's configuration, all removed again on the way out.
#
# Usage: demo-server.sh PATH-TO-BUILT-PROGRAM
# SNAPDECK_PORT chooses the port; without it the demo takes 8080, or a free
# port when something already listens there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:?usage: demo-server.sh PATH-TO-BUILT-PROGRAM}")
url_path=/snapdeck

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

if [ -n "${SNAPDECK_PORT:-}" ]; then
  port=$SNAPDECK_PORT
  if listening "$port"; then echo "demo: port $port is taken (SNAPDECK_PORT)" >&2; exit 1; fi
else
  port=8080
  while listening "$port"; do port=$(( 20000 + RANDOM % 40000 )); done
fi

# Started as root, the server runs the program as www-data.
if [ "$(id -u)" = 0 ]; then user=www-data; else user=$(id -un); fi
group=$(id -gn "$user")

work=$(mktemp -d /tmp/snapdeck-demo-XXXXXX)
server=
stop() {
  trap - EXIT INT TERM
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'echo; echo "Stopping the demo."; exit 0' INT
trap 'exit 0' TERM

chmod 755 "$work"
mkdir "$work/program" "$work/www" "$work/logs"
"$root/scripts/make-sample-photos.sh" "$work/photos"
cp "$program" "$work/program/snapdeck"
printf '%s\r\n' "$work/photos" > "$work/program/Photodirs.txt"
"$root/scripts/fill-template.sh" "$root/deploy/demo/index.html" URL_PATH="$url_path" > "$work/www/index.html"
"$root/scripts/fill-template.sh" "$root/deploy/lighttpd/snapdeck.conf" \
  PROGRAM_DIR="$work/program" URL_PATH="$url_path" > "$work/snapdeck.conf"
"$root/scripts/fill-template.sh" "$root/deploy/lighttpd/standalone.conf" \
  WORK_DIR="$work" LOG_DIR="$work/logs" PORT="$port" SERVER_USER="$user" SERVER_GROUP="$group" \
  DOCUMENT_ROOT="$work/www" SNIPPET="$work/snapdeck.conf" > "$work/lighttpd.conf"
# The server's user writes the program directory (history, trace,
# temporary pictures) and its own log.
chown -R "$user:$group" "$work/program" "$work/logs"

/usr/sbin/lighttpd -tt -f "$work/lighttpd.conf" > /dev/null
# In a session of its own the server does not see the terminal's Ctrl-C:
# the script alone answers it, stopping the server and cleaning up.
setsid /usr/sbin/lighttpd -D -f "$work/lighttpd.conf" &
server=$!
for _ in $(seq 1 100); do
  listening "$port" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/logs/error.log" >&2 2>/dev/null; echo "demo: lighttpd did not start" >&2; exit 1; }
  sleep 0.1
done
listening "$port" || { echo "demo: lighttpd does not answer on port $port" >&2; exit 1; }

cat <<TEXT

Snapdeck demo page: http://127.0.0.1:$port/
Program directory: $work/program
Photo folder: $work/photos
Server: lighttpd on 127.0.0.1:$port, programs run as $user; press Ctrl-C to stop.
TEXT
wait "$server"
server=
echo "demo: lighttpd stopped unexpectedly" >&2
cat "$work/logs/error.log" >&2 2>/dev/null || true
exit 1
