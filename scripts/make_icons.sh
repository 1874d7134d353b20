#!/usr/bin/env bash
# Draws the Velmora Zanth mark (a white "V" under a four-pointed compass star
# on a rounded square with an indigo-to-teal gradient) and writes the brand
# image and every icon from it:
#
#   web/public/logo.png        680x680 brand image of the page
#   host/icons/32x32.png, 128x128.png, 128x128@2x.png (256x256)
#   host/icons/icon.ico        16, 24, 32, 48, 64 and 256 pixels
#   host/icons/icon.icns       128 and 256 pixels (ic07, ic08)
#   host/icons/32x32.rgba      the compiled-in window icon, raw RGBA
#
# The files are committed; run this only to change the mark. Needs
# ImageMagick's convert, which scripts/setup.sh does not install (nothing
# else uses it): apt-get install imagemagick. The output carries no dates,
# so running it again gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

icons=host/icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$icons" web/public

# The mark is drawn once at 1360 pixels and scaled down, which gives every
# size smooth edges.
size=1360
master="$work/master.png"
convert -size "${size}x${size}" -define gradient:angle=135 gradient:'#4f46e5-#0f766e' \
  "$work/gradient.png"
convert -size "${size}x${size}" xc:none -fill white \
  -draw "roundrectangle 40,40,1319,1319,300,300" "$work/shape.png"
convert "$work/gradient.png" "$work/shape.png" -alpha off -compose CopyOpacity -composite \
  -compose Over \
  -fill none -stroke white -strokewidth 150 \
  -draw "stroke-linecap round stroke-linejoin round polyline 370,430 680,1050 990,430" \
  -stroke none -fill '#fcd34d' \
  -draw "polygon 680,250 716,394 820,430 716,466 680,610 644,466 540,430 644,394" \
  "$master"

# An 8-bit RGBA PNG of the master at $1 pixels, without date chunks.
png() {
  convert "$master" -filter Lanczos -resize "$1x$1" -depth 8 -strip \
    -define png:color-type=6 -define png:exclude-chunks=date,time "$2"
}

png 680 web/public/logo.png
png 32 "$icons/32x32.png"
png 128 "$icons/128x128.png"
png 256 "$icons/128x128@2x.png"

ico_parts=()
for s in 16 24 32 48 64 256; do
  png "$s" "$work/ico-$s.png"
  ico_parts+=("$work/ico-$s.png")
done
convert "${ico_parts[@]}" -strip "$icons/icon.ico"

# Straight (not premultiplied) RGBA, rows from top to bottom: 4,096 bytes.
convert "$icons/32x32.png" -depth 8 "RGBA:$icons/32x32.rgba"

# The icns container: "icns", the file length, then entries of a four-letter
# type, the entry length (header included) and PNG data; lengths are 32-bit
# big-endian.
be32() {
  printf "\\x$(printf %02x $((($1 >> 24) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))"
  printf "\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $(($1 & 255)))"
}
icns_entry() {
  local length
  length=$(($(stat -c %s "$2") + 8))
  printf '%s' "$1"
  be32 "$length"
  cat "$2"
}
icns_entry ic07 "$icons/128x128.png" >"$work/ic07"
icns_entry ic08 "$icons/128x128@2x.png" >"$work/ic08"
total=$((8 + $(stat -c %s "$work/ic07") + $(stat -c %s "$work/ic08")))
{
  printf 'icns'
  be32 "$total"
  cat "$work/ic07" "$work/ic08"
} >"$icons/icon.icns"

echo "Wrote web/public/logo.png and $icons/{32x32.png,128x128.png,128x128@2x.png,icon.ico,icon.icns,32x32.rgba}"
