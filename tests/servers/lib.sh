# Helpers for the tests that run the program under a real web server on
# 127.0.0.1.  Each test makes its own directory, starts its server, and
# stops it again on exit.

set -euo pipefail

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

# Lays out a program directory $1 holding a copy of the program $2, a photo
# folder with a few generated pictures and a photo directory list naming it.
make_program_dir() {
  local dir=$1 program=$2
  mkdir -p "$dir/photos"
  cp "$program" "$dir/snapdeck"
  convert -size 640x480 gradient:navy-gold "$dir/photos/wide.jpg"
  convert -size 300x400 gradient:darkgreen-white "$dir/photos/tall.jpg"
  convert -size 800x600 plasma:fractal -seed 7 "$dir/photos/plasma.jpg" 2>/dev/null ||
    convert -size 800x600 gradient:red-blue "$dir/photos/plasma.jpg"
  printf '%s\r\n' "$dir/photos" > "$dir/Photodirs.txt"
  if [ "$(id -u)" = 0 ]; then chown -R "$(server_user)" "$dir"; fi
}

# curl that prints the status code and content type, and keeps the body.
fetch() {
  local url=$1 body=$2
  curl -sS --max-time 20 -o "$body" -w '%{http_code} %{content_type}' "$url"
}

# Checks one response: status, content type, and for pictures that the body
# decodes to an image of the expected size (when one is given).
expect_response() {
  local url=$1 status=$2 type=$3 size=${4:-}
  local body got
  body=$(mktemp)
  got=$(fetch "$url" "$body") || fail "curl $url"
  [ "$got" = "$status $type" ] || fail "$url: got '$got', want '$status $type'"
  case $type in
    image/*)
      local dims
      dims=$(identify -format '%wx%h' "$body" 2>/dev/null) || fail "$url: body is no decodable picture"
      if [ -n "$size" ] && [ "$dims" != "$size" ]; then fail "$url: picture is $dims, want $size"; fi
      ;;
  esac
  rm -f "$body"
  echo "ok   $url -> $got${size:+ $size}"
}
