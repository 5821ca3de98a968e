#!/usr/bin/env bash
# Makes a folder of sample photographs with ImageMagick, without downloading
# anything: twelve pictures of different sizes and shapes (landscape,
# portrait, panorama, square, small), one grey (a single-component JPEG),
# one progressive, one with an upper-case .JPG extension.  Every picture has
# more than 25000 pixels, so that each one can be chosen.  Beside them goes
# ImageData.fil, the image data table that command C reports.
# Usage: make-sample-photos.sh DIRECTORY
set -euo pipefail
dir=${1:?usage: make-sample-photos.sh DIRECTORY}
mkdir -p "$dir"
draft="$dir/.draft.png"
trap 'rm -f "$draft"' EXIT

# picture NAME [OUTPUT-OPTION...] -- IMAGE-ARGUMENT...
# Draws the image, then writes it as JPEG with a caption of its name and
# size in the corner (left out when no font is at hand).
picture() {
  local name=$1 output=()
  shift
  while [ "$1" != -- ]; do output+=("$1"); shift; done
  shift
  convert "$@" "$draft"
  local width height
  read -r width height < <(identify -format '%w %h\n' "$draft")
  (( width * height > 25000 )) || { echo "sample picture $name is too small" >&2; exit 1; }
  local points=$(( width < height * 2 ? width / 24 : height / 12 ))
  (( points >= 14 )) || points=14
  convert "$draft" -gravity southwest -fill white -undercolor '#00000080' -pointsize "$points" \
      -annotate +8+8 " ${name%.*} ${width}x${height} " -quality 90 "${output[@]}" "$dir/$name" 2>/dev/null ||
    convert "$draft" -quality 90 "${output[@]}" "$dir/$name"
}

picture sunset.jpg -- -size 800x533 gradient:'#ff7e5f'-'#2c1e50' \
  -fill '#ffd27f' -draw 'circle 400,330 400,270' -fill '#1b1230' -draw 'rectangle 0,420 800,533'
picture lagoon.jpg -- -seed 11 -size 640x480 plasma:'#1e90ff'-'#e0ffff' -blur 0x3
picture forest.jpg -- -seed 12 -size 480x640 plasma:darkgreen-yellowgreen -blur 0x2
picture panorama.jpg -- -seed 13 -size 1200x300 gradient:'#87ceeb'-'#f5deb3' \
  \( -size 1200x120 plasma:'#2e4e2e'-'#6b8e23' -blur 0x4 \) -gravity south -composite
picture tower.jpg -- -size 240x720 gradient:'#4b0082'-'#ffd700' -fill '#202020' -draw 'rectangle 90,160 150,720'
picture tiles.jpg -- -size 125x125 pattern:checkerboard -scale 400% +level-colors navy,orange
picture grey-stones.jpg -type Grayscale -- -seed 14 -size 640x480 plasma:fractal -blur 0x1 -colorspace Gray
picture dunes-progressive.jpg -interlace JPEG -- -size 1024x683 gradient:'#fbe3a1'-'#c2703d' \
  -fill '#a0522d' -draw 'ellipse 300,683 500,200 180,360' -fill '#d2915a' -draw 'ellipse 800,683 420,160 180,360'
picture postcard.jpg -- -size 200x150 gradient:'#ff69b4'-'#40e0d0'
picture MOUNTAIN.JPG -- -size 720x480 gradient:'#b0c4de'-white \
  -fill '#556070' -draw 'polygon 0,480 260,120 420,330 560,180 720,480'
picture rings.jpg -- -size 600x600 radial-gradient:white-'#6a0dad'
picture dusk.jpg -- -seed 16 -size 900x400 gradient:'#0b1d51'-'#ff8c42' \
  \( -size 900x80 plasma:black-'#303030' \) -gravity south -composite

# The image data table that command C shows: one 40-byte record per picture
# (name length, name in 25 bytes, 2 bytes of padding, show count as a
# little-endian 32-bit integer, expiry as a little-endian double counting
# days from 30 December 1899), expiring 30 days from today.
(cd "$dir" && perl -e '
  my $expires = int(time / 86400) + 25569 + 30;
  my $count = 0;
  for my $name (sort @ARGV) {
    print pack("C a25 x2 l< d<", length $name, $name, 3 * ++$count, $expires);
  }' -- *.[jJ][pP][gG] > ImageData.fil)
