#!/usr/bin/env bash
# tools/site_icons.sh [BIN]: the page's icons (host/web/site: favicon.ico, icon-192.png,
# icon-512.png), drawn by palshapes1 itself: its screen after 60 passes from tick 0 (the
# virtual clock, so the same shapes every time), the middle 200 x 200 pixels scaled with
# ImageMagick. BIN: the native build's bin directory (default build/plain/bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build/plain/bin}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$top/assets" && "$bin/palshapes1" --display=none --ticks=0 --keys=60:x --record="$scratch/shots" >/dev/null)
site="$top/host/web/site"
convert "$scratch/shots/0001.png" -crop 200x200+60+0 +repage "$scratch/square.png"
for size in 192 512; do
  convert "$scratch/square.png" -filter box -resize ${size}x${size} -strip "$site/icon-$size.png"
done
convert "$scratch/square.png" -filter box \( -clone 0 -resize 32x32 \) \( -clone 0 -resize 16x16 \) \
        -delete 0 "$site/favicon.ico"
