#!/usr/bin/env bash
# Load test: the program under Apache (mod_cgid) on 127.0.0.1, configured by
# deploy/apache, with 16 concurrent clients sending 2112 requests of every
# command (see driver.py for what is checked and how the history is
# accounted for).  Bounded: at most 150 s of load.
# Usage: apache_load.sh PATH-TO-BUILT-PROGRAM
. "$(dirname "$0")/../servers/lib.sh"

program=$(realpath "$1")
# In memory: the load is about the program, not the disk.
work=$(mktemp -d /dev/shm/snapdeck-load-XXXXXX)
chmod 755 "$work"
port=$(free_port)
stop_server() { stop_pid_file "$work/httpd.pid"; }
trap 'stop_server; rm -rf "$work"' EXIT

# The program directory: the program, a photo folder of 312 pictures of one
# size (so that every Z box has one right answer; more pictures than the
# history keeps, so that lookups go past 175 lines and trim it), its image
# data file, the list naming the folder, and a history of 10 lines.
dir=$work/program
photos=$work/photos
mkdir -p "$dir" "$photos" "$work/www"
cp "$program" "$dir/snapdeck"
for n in $(seq 1 12); do
  convert -size 640x480 "gradient:rgb($((n * 20)),40,90)-rgb(250,$((n * 18)),20)" \
    -fill white -draw "circle $((n * 40)),240 $((n * 40 + 30)),240" -quality 85 "$photos/p$n.jpg"
done
for n in $(seq 13 312); do cp "$photos/p$((n % 12 + 1)).jpg" "$photos/p$n.jpg"; done
python3 - "$photos/ImageData.fil" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as out:
    for n in range(1, 4):
        name = b"p%d.jpg" % n
        out.write(bytes([len(name)]) + name.ljust(25, b"\0") + b"\0\0" + struct.pack("<id", n, 45000.0 + n))
PY
printf '%s\r\n' "$photos" > "$dir/Photodirs.txt"
for n in $(seq 1 10); do printf '%s\r\n' "$photos\\p$n.jpg"; done > "$dir/Snapdeck.usd"
if [ "$(id -u)" = 0 ]; then chown -R "$(server_user):$(server_group)" "$work"; fi

fill "$root/deploy/apache/snapdeck.conf" PROGRAM_DIR="$dir" URL_PATH="$url_path" > "$work/snapdeck.conf"
fill "$root/deploy/apache/standalone.conf" WORK_DIR="$work" PORT="$port" \
  SERVER_USER="$(server_user)" SERVER_GROUP="$(server_group)" DOCUMENT_ROOT="$work/www" \
  SNIPPET="$work/snapdeck.conf" > "$work/httpd.conf"
/usr/sbin/apache2 -f "$work/httpd.conf" -k start
wait_for_port "$port"

status=0
timeout 200 python3 "$(dirname "$0")/driver.py" --port "$port" --path "$url_path" --program-dir "$dir" \
  --photos "$photos" --per-client 132 --seconds 150 || status=$?
# Crashes, sanitizer reports and anything else the program wrote on its
# standard error (AH01215) land in Apache's error log.
if grep -E 'Sanitizer|runtime error|segfault|AH01215' "$work/error.log" | head -20 | grep . ; then
  echo "FAIL: the program reported errors (above, from Apache's error log)" >&2
  status=1
fi
exit $status
