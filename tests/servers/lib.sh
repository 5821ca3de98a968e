# Helpers for the tests that run the program under a real web server on
# 127.0.0.1 with the configurations in deploy/.  Each test makes its own
# directory, starts its server, and stops it again on exit.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
url_path=/snapdeck

fail() { echo "FAIL: $*" >&2; exit 1; }

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# Waits until something answers on 127.0.0.1:$1 (at most 10 seconds).
wait_for_port() {
  local port=$1
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  fail "nothing listens on 127.0.0.1:$port"
}

# The user the server runs its programs as: www-data when we are root.
server_user() {
  if [ "$(id -u)" = 0 ]; then echo www-data; else id -un; fi
}
server_group() { id -gn "$(server_user)"; }

# A command prefix that runs a program as the server's user (empty when we
# are not root); it replaces itself with the program, so $! of a command
# started in the background with it is the program's own process.
as_server_user() {
  if [ "$(id -u)" = 0 ]; then
    echo setpriv --reuid="$(server_user)" --regid="$(server_group)" --init-groups
  fi
}

# begin_test NAME PROGRAM: sets `program`, `work` (a fresh directory the
# server's user can enter) and `port`, and lays out the site in $work: the
# program directory $work/program and the demo page in $work/www.  On exit
# the test's own stop_server runs, then everything is removed.
begin_test() {
  program=$(realpath "$2")
  work=$(mktemp -d "/tmp/snapdeck-$1-XXXXXX")
  chmod 755 "$work"
  port=$(free_port)
  trap 'stop_server; rm -rf "$work" "$work".body "$work".picture' EXIT
  make_program_dir "$work/program" "$program"
  mkdir "$work/www"
  fill "$root/deploy/demo/index.html" URL_PATH="$url_path" > "$work/www/index.html"
}

# Ends the process whose id is in the file $1, if any, and waits (at most
# 5 seconds) until it is gone.
stop_pid_file() {
  [ -f "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}

# Checks the demo page the server serves from $work/www ($1: its type).
check_page() {
  expect_response "http://127.0.0.1:$port/" 200 "$1" "$work.body"
  grep -q "$url_path?I1&" "$work.body" || fail "the demo page does not embed the program"
  echo "ok   the demo page"
}

# fill TEMPLATE NAME=VALUE...: the template with its placeholders filled.
fill() { "$root/scripts/fill-template.sh" "$@"; }

# The deploy/ configurations let local addresses (127.0.0.0/8 and ::1) ask
# for the status and trace pages.  Every client of a test is local, so the
# test narrows "local" to 127.0.0.2 alone: then a request from 127.0.0.1
# shows the refusal and one from 127.0.0.2 the pages, with the server's own
# rule doing the work.  Fails when the configuration has no such rule.
narrow_local_addresses() {
  local file=$1
  [ "$(grep -c '127\.0\.0\.0/8' "$file")" = 1 ] || fail "$file: no single rule for 127.0.0.0/8"
  sed -i 's#127\.0\.0\.0/8#127.0.0.2/32#' "$file"
}

# Lays out a program directory $1 holding a copy of the program $2, with the
# sample photographs in $1/photos and a photo directory list naming them.
# The server's user owns it all: it writes the history, the trace and the
# temporary pictures there.
make_program_dir() {
  local dir=$1 program=$2
  mkdir -p "$dir"
  cp "$program" "$dir/snapdeck"
  "$root/scripts/make-sample-photos.sh" "$dir/photos"
  printf '%s\r\n' "$dir/photos" > "$dir/Photodirs.txt"
  if [ "$(id -u)" = 0 ]; then chown -R "$(server_user):$(server_group)" "$dir"; fi
}

# curl that prints the status code and content type, and keeps the body.
# Extra curl options go before the URL: fetch [OPTION...] URL BODY-FILE.
fetch() {
  local body=${*: -1} url=${*: -2:1}
  curl -sS --max-time 20 "${@:1:$#-2}" -o "$body" -w '%{http_code} %{content_type}' "$url"
}

# expect_response [OPTION...] URL STATUS TYPE BODY-FILE: checks the status
# and the content type, and for a picture that the body decodes.
expect_response() {
  local body=${*: -1} type=${*: -2:1} status=${*: -3:1} url=${*: -4:1}
  local got
  got=$(fetch "${@:1:$#-4}" "$url" "$body") || fail "curl $url"
  [ "$got" = "$status $type" ] || fail "$url: got '$got', want '$status $type'"
  case $type in
    image/*) identify "$body" > /dev/null 2>&1 || fail "$url: the body is no decodable picture" ;;
  esac
}

# The width and height of a picture.
picture_size() { identify -format '%wx%h' "$1"; }

# Which sample photograph the file $1 is, byte for byte; fails for none.
photo_named_by() {
  local file=$1 photos=$2 photo
  for photo in "$photos"/*; do
    if cmp -s "$file" "$photo"; then basename "$photo"; return 0; fi
  done
  fail "the picture sent is none of the photographs in $photos"
}

# The size command Z gives a W x H picture in a box BW x BH: a picture
# taller than the box takes the box's height and, when then too wide, its
# left part is cut to the box's width; any other is scaled to the greatest
# height whose width fits the box.  The width for a height is the height
# times the aspect ratio, which is figured in extended precision, stored as
# a double, multiplied in extended precision and cut to a whole number: a
# 4:3 picture 240 high is 319 wide.
fitted_size() {
  python3 - "$@" <<'PY'
import sys
from fractions import Fraction

def rounded(x, bits):
    """x rounded to nearest-even with a significand of `bits` bits."""
    if x == 0:
        return x
    e = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** e > x: e -= 1
    while Fraction(2) ** (e + 1) <= x: e += 1
    scale = Fraction(2) ** (bits - 1 - e)
    scaled = x * scale
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2):
        whole += 1
    return whole / scale

w, h, bw, bh = map(int, sys.argv[1:])
ratio = rounded(rounded(Fraction(w, h), 64), 53)
width_for = lambda height: int(rounded(height * ratio, 64))
bw, bh = max(bw, 1), max(bh, 1)
if bh < h:
    out_w, out_h = min(width_for(bh), bw), bh
else:
    out_h = bh
    while width_for(out_h) > bw:
        out_h -= 1
    out_w = width_for(out_h)
print(f"{out_w}x{out_h}")
PY
}

# The checks every server passes.  $1: the program's address, $2: the
# program directory.  S and L are asked for from 127.0.0.2, the one local
# address after narrow_local_addresses.
check_commands() {
  local base=$1 dir=$2
  local body=$dir.body picture=$dir.picture
  trap 'rm -f "$body" "$picture"' RETURN

  # The apology page, with the exact bytes a browser receives.
  expect_response "$base?" 200 text/html "$body"
  local expected=$'<b>Sorry,</b><br>The banner program could not complete your request <br>\r\nProblem: Unknown GET\r\n<br><br><br><p><center><font size=-2>Snapdeck photo gateway</font></center></body></html>\r\n'
  [ "$(cat "$body"; echo x)" = "${expected}x" ] || fail "apology page differs: $(od -c "$body" | head)"
  echo "ok   apology page"

  # I: a photograph of the folder as it lies on disk, and a new one each
  # time.  The text between the letter and the "&" tells the addresses apart
  # and is not read; without the "&" it would name a photo folder.
  local n name sent=" "
  for n in 1 2 3; do
    expect_response "$base?I$n&" 200 image/jpeg "$body"
    name=$(photo_named_by "$body" "$dir/photos")
    case $sent in *" $name "*) fail "I$n& sent $name again while the history holds it" ;; esac
    sent="$sent$name "
    echo "ok   I$n& -> $name ($(picture_size "$body"))"
  done

  # Z: the picture fitted to the box.  P then sends the picture Z chose, as
  # it lies on disk, and its size tells what Z had to give.
  local box want got
  for box in 200x150 320x240 100x300; do
    expect_response "$base?Z&$box" 200 image/jpeg "$picture"
    expect_response "$base?P" 200 image/jpeg "$body"
    name=$(photo_named_by "$body" "$dir/photos")
    want=$(fitted_size $(picture_size "$body" | tr x ' ') ${box/x/ })
    got=$(picture_size "$picture")
    [ "$got" = "$want" ] || fail "Z&$box on $name ($(picture_size "$body")) gave $got, want $want"
    echo "ok   Z&$box -> $got from $name; P -> $name"
  done

  # S and L from a local address.
  expect_response --interface 127.0.0.2 "$base?S" 200 text/html "$body"
  grep -q 'Snapdeck Rev. 1.01' "$body" || fail "S: no status page"
  echo "ok   S from 127.0.0.2"
  expect_response --interface 127.0.0.2 "$base?L" 200 text/html "$body"
  grep -q 'Snapdeck Rev. 1.01' "$body" || fail "L: no trace page"
  echo "ok   L from 127.0.0.2"

  # ... and refused to anyone else, whatever follows the letter.
  local query
  for query in S L 'S&/tmp' Lx; do
    got=$(fetch "$base?$query" "$body") || fail "curl $base?$query"
    [ "${got%% *}" = 403 ] || fail "$query from 127.0.0.1: got '$got', want 403"
    echo "ok   $query from 127.0.0.1 refused"
  done

  # The server's user keeps the history in the program directory.
  [ -f "$dir/Snapdeck.usd" ] || fail "no history in the program directory"
  [ "$(stat -c %U "$dir/Snapdeck.usd")" = "$(server_user)" ] || fail "the history is not the server user's"
  echo "ok   history written by $(server_user): $(wc -l < "$dir/Snapdeck.usd") lines"
}

# Checks other tests may add for one server: tests/servers/NAME.d/*.sh.
run_extra_checks() {
  local extra
  for extra in "$root/tests/servers/$1.d"/*.sh; do
    if [ -e "$extra" ]; then . "$extra"; fi
  done
}
