#!/usr/bin/env bash
# Snapdeck's benchmark: builds the program (Release), makes its own corpus of
# camera-sized pictures and photo folders, times whole requests run the way a
# web server runs them, next to the floor and to the tools an operator would
# pick instead, and prints a table of medians and of the ratios from the same
# run, with the targets.
#
# Usage: bench/run.sh
# Environment:
#   BENCH_WORK   work directory for the corpus and the program directories
#                (default: a fresh one under ${TMPDIR:-/tmp}, removed at the end;
#                a given one is kept, and a corpus already in it is reused)
#   BENCH_BUILD  build directory (default: build-bench in the source tree)
#   BENCH_RUNS   recorded runs per case for the slow cases (default 15); the
#                fast cases run three times as often
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
runs=${BENCH_RUNS:-15}
fastRuns=$((runs * 3))
warmups=2

# --- What the benchmark needs ------------------------------------------------
"$root/scripts/install-deps.sh" build
wanted=()
command -v djpeg >/dev/null && command -v cjpeg >/dev/null && command -v wrjpgcom >/dev/null ||
  wanted+=(libjpeg-turbo-progs)
[ -x /usr/bin/convert ] || command -v convert >/dev/null || wanted+=(imagemagick)
command -v vipsthumbnail >/dev/null || wanted+=(libvips-tools)
command -v cc >/dev/null || wanted+=(gcc)
if [ ${#wanted[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  echo "Installing: ${wanted[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${wanted[@]}" >&2
fi
# ImageMagick's own convert, not a wrapper that may sit earlier on the path.
convert=/usr/bin/convert
[ -x "$convert" ] || convert=$(command -v convert)
djpeg=$(command -v djpeg)
vipsthumbnail=$(command -v vipsthumbnail)

if [ -n "${BENCH_WORK:-}" ]; then
  work=$BENCH_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/snapdeck-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)

# --- Build ---------------------------------------------------------------------
echo "Building (Release) in $build ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target snapdeck -j"$(nproc)" >/dev/null
cc -O2 -o "$work/runner" "$root/bench/runner.c"
cc -O2 -o "$work/floor_cgi" "$root/bench/floor_cgi.c"

# --- Corpus --------------------------------------------------------------------
corpus=$work/corpus
if [ ! -f "$corpus/done" ]; then
  echo "Making the corpus in $corpus ..." >&2
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cd "$corpus"
  # A photograph-like 6000 x 4000 source: fractal clouds with sensor noise.
  "$convert" -seed 7 -size 1500x1000 plasma:fractal -resize '6000x4000!' -attenuate 0.6 +noise Gaussian \
    -depth 8 source.ppm
  cjpeg -quality 90 -sample 2x2 -outfile base24.jpg source.ppm          # baseline 4:2:0
  cjpeg -quality 90 -sample 2x2 -progressive -outfile prog24.jpg source.ppm
  # Five distinct 24-megapixel files of one size for the 50-picture folder:
  # the baseline picture with a different comment in each, so that every
  # draw sends as many bytes.
  for i in 1 2 3 4 5; do wrjpgcom -comment "picture $i" base24.jpg >"base24-$i.jpg"; done
  # About 5 MB for command I.
  "$convert" source.ppm -resize '5000x3334!' five.ppm
  cjpeg -quality 90 -outfile five.jpg five.ppm
  # Small pictures: 200 x 150 passes the size rule (30000 pixels), 150 x 100
  # does not (15000).
  for i in 1 2 3 4 5; do
    "$convert" source.ppm -crop "1200x900+$((i * 700))+$((i * 500))" -resize '200x150!' "small$i.ppm"
    cjpeg -quality 85 -outfile "small$i.jpg" "small$i.ppm"
    "$convert" "small$i.ppm" -resize '150x100!' "tiny$i.ppm"
    cjpeg -quality 85 -outfile "tiny$i.jpg" "tiny$i.ppm"
  done
  rm -f ./*.ppm
  mkdir one-five one-base one-prog folder50 folder20k folder20k-small
  ln five.jpg one-five/five.jpg
  ln base24.jpg one-base/base24.jpg
  ln prog24.jpg one-prog/prog24.jpg
  # Folders of many names over a few distinct files (hard links: the content
  # does not matter for the draw).
  perl -e '
    for my $i (1 .. 50) { link("base24-" . ($i % 5 + 1) . ".jpg", sprintf("folder50/p%02d.jpg", $i)) or die "link: $!" }
    for my $i (1 .. 20000) {
      link("small" . ($i % 5 + 1) . ".jpg", sprintf("folder20k/s%05d.jpg", $i)) or die "link: $!";
      link("tiny" . ($i % 5 + 1) . ".jpg", sprintf("folder20k-small/s%05d.jpg", $i)) or die "link: $!";
    }'
  touch done
  cd "$root"
fi

# --- Program directories and cases ----------------------------------------------
# Every case gets a program directory of its own with a copy of the program
# and a photo directory list naming one folder.
progs=$work/progs
rm -rf "$progs"
mkdir -p "$progs"
ProgramDir() {  # name folder
  mkdir -p "$progs/$1"
  cp "$build/snapdeck" "$progs/$1/snapdeck"
  printf '%s\r\n' "$corpus/$2" >"$progs/$1/Photodirs.txt"
}

CgiCase() {  # name program query
  printf 'case\t%s\n' "$1"
  printf 'dir\t%s\n' "$(dirname "$2")"
  printf 'env\t%s\n' GATEWAY_INTERFACE=CGI/1.1 SERVER_SOFTWARE=Apache/2.4 SERVER_NAME=localhost \
    SERVER_PROTOCOL=HTTP/1.1 SERVER_PORT=80 REQUEST_METHOD=GET "QUERY_STRING=$3" \
    SCRIPT_NAME=/cgi-bin/snapdeck REMOTE_ADDR=127.0.0.1 HTTP_HOST=localhost PATH=/usr/bin:/bin
  printf 'arg\t%s\n' "$2"
}
ToolCase() {  # name program args...
  printf 'case\t%s\n' "$1"
  printf 'dir\t%s\n' "$work"
  printf 'env\t%s\n' PATH=/usr/bin:/bin HOME="$work"
  shift
  printf 'arg\t%s\n' "$@"
}
# The history starts empty (removed) or as a copy of a prepared file.
NoHistory() { printf 'remove\t%s\n' "$progs/$1/Snapdeck.usd"; }
HistoryFrom() { printf 'copy\t%s\t%s\n' "$1" "$progs/$2/Snapdeck.usd"; }

for p in i-five:one-five z-base:one-base z-prog:one-prog i50-first:folder50 i50-all:folder50 \
  i20k-first:folder20k i20k-worst:folder20k-small; do
  ProgramDir "${p%%:*}" "${p#*:}"
done
# Every picture of the 50-picture folder in the history, as the program writes it.
for f in "$corpus"/folder50/*.jpg; do printf '%s\\%s\r\n' "$corpus/folder50" "$(basename "$f")"; done \
  >"$work/history50.usd"

{
  CgiCase i-five "$progs/i-five/snapdeck" I; NoHistory i-five
  CgiCase floor "$work/floor_cgi" "$corpus/five.jpg"
} >"$work/plan-send"
{
  CgiCase z-base "$progs/z-base/snapdeck" Z; NoHistory z-base
  CgiCase z-prog "$progs/z-prog/snapdeck" Z; NoHistory z-prog
  ToolCase djpeg-base "$djpeg" -outfile /dev/null "$corpus/base24.jpg"
  ToolCase djpeg-prog "$djpeg" -outfile /dev/null "$corpus/prog24.jpg"
  # Entropy decoding of the whole file with next to no inverse DCT: below
  # this no exact decode of the picture can go.
  ToolCase huffman-base "$djpeg" -scale 1/8 -outfile /dev/null "$corpus/base24.jpg"
  ToolCase huffman-prog "$djpeg" -scale 1/8 -outfile /dev/null "$corpus/prog24.jpg"
  ToolCase convert-base "$convert" "$corpus/base24.jpg" -sample 320x240 "$work/convert-base.jpg"
  ToolCase convert-prog "$convert" "$corpus/prog24.jpg" -sample 320x240 "$work/convert-prog.jpg"
  ToolCase vips-base "$vipsthumbnail" "$corpus/base24.jpg" -s 320x240
  ToolCase vips-prog "$vipsthumbnail" "$corpus/prog24.jpg" -s 320x240
} >"$work/plan-sized"
{
  CgiCase i50-first "$progs/i50-first/snapdeck" I; NoHistory i50-first
  CgiCase i50-all "$progs/i50-all/snapdeck" I; HistoryFrom "$work/history50.usd" i50-all
  CgiCase i20k-first "$progs/i20k-first/snapdeck" I; NoHistory i20k-first
  CgiCase i20k-worst "$progs/i20k-worst/snapdeck" I; NoHistory i20k-worst
} >"$work/plan-tries"

# --- Runs ----------------------------------------------------------------------
echo "Running ..." >&2
loadBefore=$(cut -d' ' -f1-3 /proc/loadavg)
results=$work/results
"$work/runner" "$work/plan-send" "$fastRuns" "$warmups" >"$results"
"$work/runner" "$work/plan-sized" "$runs" "$warmups" >>"$results"
"$work/runner" "$work/plan-tries" "$fastRuns" "$warmups" >>"$results"
loadAfter=$(cut -d' ' -f1-3 /proc/loadavg)

# Each request case once more, to show how many tries its trace records.
Tried() {  # name
  local trace=$progs/$1/Snapdeck.tst
  grep -a -o 'Tried [0-9]*' "$trace" | tail -1 | cut -d' ' -f2
}

# --- Report --------------------------------------------------------------------
Field() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$results"; }
Wall() { Field "$1" 2; }
Cpu() { Field "$1" 3; }
RssMb() { awk -v k="$(Field "$1" 5)" 'BEGIN { printf "%.1f", k / 1024 }'; }
Ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
Verdict() {  # value op limit
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { ok = op == "<=" ? v <= l : v >= l; print ok ? "met" : "MISSED" }'
}
fiveBytes=$(stat -c %s "$corpus/five.jpg")

echo "Snapdeck benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
  "kernel $(uname -r)"
echo "libjpeg-turbo $(dpkg-query -W -f '${Version}' libjpeg62-turbo 2>/dev/null || echo '?')," \
  "$("$convert" -version | head -1 | cut -d' ' -f2-4), $(vips --version 2>/dev/null || echo 'vips ?')," \
  "g++ $(g++ -dumpfullversion)"
echo "Load average before: $loadBefore; after: $loadAfter"
echo "Runs: $fastRuns recorded (I and its floor, the tries), $runs (Z and the tools), after $warmups warm-ups;" \
  "cases take turns round by round"
echo "Corpus: 6000x4000 baseline 4:2:0 $(stat -c %s "$corpus/base24.jpg") bytes, progressive 4:2:0" \
  "$(stat -c %s "$corpus/prog24.jpg") bytes; command I picture 5000x3334 $fiveBytes bytes;" \
  "folders of 50 pictures of 24 MP and of 20000 small ones"
echo
printf '%-12s %10s %10s %9s %7s  %s\n' case "wall ms" "cpu ms" "rss MB" tries what
Row() {  # name tries description
  printf '%-12s %10s %10s %9s %7s  %s\n' "$1" "$(Wall "$1")" "$(Cpu "$1")" "$(RssMb "$1")" "$2" "$3"
}
Row i-five "$(Tried i-five)" "command I, the $fiveBytes-byte picture"
Row floor - "minimal CGI copying the same file to standard output"
Row z-base "$(Tried z-base)" "command Z (320x240) on the 24 MP baseline picture"
Row z-prog "$(Tried z-prog)" "command Z (320x240) on the 24 MP progressive picture"
Row djpeg-base - "djpeg -outfile /dev/null, baseline"
Row djpeg-prog - "djpeg -outfile /dev/null, progressive"
Row huffman-base - "djpeg -scale 1/8 -outfile /dev/null, baseline: the entropy-decoding floor"
Row huffman-prog - "djpeg -scale 1/8 -outfile /dev/null, progressive: the entropy-decoding floor"
Row convert-base - "convert -sample 320x240, baseline"
Row convert-prog - "convert -sample 320x240, progressive"
Row vips-base - "vipsthumbnail -s 320x240, baseline"
Row vips-prog - "vipsthumbnail -s 320x240, progressive"
Row i50-first "$(Tried i50-first)" "command I, 50 x 24 MP folder, history empty: first try accepted"
Row i50-all "$(Tried i50-all)" "command I, 50 x 24 MP folder, all 50 in the history"
Row i20k-first "$(Tried i20k-first)" "command I, 20000-picture folder, history empty: first try accepted"
Row i20k-worst "$(Tried i20k-worst)" "command I, 20000-picture folder, every picture below the size rule"
echo
# Time ratios from the wall-clock medians (what a visitor waits for) and,
# beside them, from the CPU medians, which a busy machine disturbs less; the
# verdict goes by the wall clock.
printf '%-46s %7s %7s %9s  %s\n' ratio wall cpu target verdict
Check() {  # text op limit slower faster: slower / faster
  local wall cpu
  wall=$(Ratio "$(Wall "$4")" "$(Wall "$5")")
  cpu=$(Ratio "$(Cpu "$4")" "$(Cpu "$5")")
  printf '%-46s %7s %7s %9s  %s\n' "$1" "$wall" "$cpu" "$2 $3" "$(Verdict "$wall" "$2" "$3")"
}
Limit() {  # text value limit
  printf '%-46s %7s %7s %9s  %s\n' "$1" "$2" "" "<= $3" "$(Verdict "$2" "<=" "$3")"
}
Check "I / floor" "<=" 1.3 i-five floor
Check "Z / djpeg, baseline" "<=" 0.95 z-base djpeg-base
Check "Z / djpeg, progressive" "<=" 1.0 z-prog djpeg-prog
Check "convert / Z, baseline (times faster)" ">=" 5 convert-base z-base
Check "convert / Z, progressive (times faster)" ">=" 5 convert-prog z-prog
Check "vipsthumbnail / Z, baseline (times faster)" ">=" 1.5 vips-base z-base
Check "vipsthumbnail / Z, progressive (times faster)" ">=" 1.5 vips-prog z-prog
Check "I all in history / first try, 50 x 24 MP" "<=" 3 i50-all i50-first
Check "I worst / first try, 20000 pictures" "<=" 3 i20k-worst i20k-first
Limit "I peak memory - picture size (MB)" \
  "$(awk -v k="$(Field i-five 5)" -v b="$fiveBytes" 'BEGIN { printf "%.1f", (k * 1024 - b) / 1048576 }')" 8
Limit "Z peak memory, baseline (MB)" "$(RssMb z-base)" 48
Limit "Z peak memory, progressive (MB)" "$(RssMb z-prog)" 110
echo
echo "The 20000-picture folder cannot have every picture in the history: the"
echo "history sheds 25 lines whenever a lookup reads more than 175, so it never"
echo "holds more than about 200 paths.  Its worst case is a folder in which no"
echo "picture passes the size rule: every request then makes 102 tries, the most"
echo "there can be, each with its listing, draw, header read and trace lines."
echo "The 50-picture folder has all 50 in the history: tries 1 to 100 are refused"
echo "by the history, the 101st takes its draw."
echo
echo "Outputs: every case's last run wrote (bytes, exit code):"
awk '{ printf "  %-12s %10s %3s\n", $1, $6, $7 }' "$results"
