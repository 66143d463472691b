#!/usr/bin/env bash
# Prints the paths of real photographs (one a line) that Debian ships as package data,
# fetching the packages once into a cache outside the repository:
# ${VGAKIT_PHOTO_CACHE:-${XDG_CACHE_HOME:-~/.cache}/vgakit/photographs}. The photographs are
# never committed; the benchmarks that use them fetch them through this script.
set -euo pipefail
cache=${VGAKIT_PHOTO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vgakit/photographs}
# Package, then the photographs it holds (paths inside it). Photographs of things (a person,
# a cat, a cup, a rocket, a motorcycle, flowers, insects, water, sand, wood), not drawings.
sets=(
  "python3-skimage usr/lib/python3/dist-packages/skimage/data/{astronaut.png,chelsea.png,coffee.png,motorcycle_left.png,rocket.jpg}"
  "mate-backgrounds usr/share/backgrounds/mate/nature/{Aqua,Blinds,Dune,FreshFlower,Garden,GreenMeadow,LadyBird,RainDrops,Storm,TwoWings,Wood,YellowFlower}.jpg"
)
mkdir -p "$cache"
for set in "${sets[@]}"; do
  package=${set%% *}
  if [ ! -f "$cache/$package.done" ]; then
    work=$(mktemp -d "$cache/.fetch-XXXXXX")
    (cd "$work" && apt-get download "$package" >/dev/null 2>&1) ||
      { echo "photographs.sh: cannot download $package (apt-get update first?)" >&2; rm -rf "$work"; exit 1; }
    dpkg-deb -x "$work"/*.deb "$cache/$package"
    rm -rf "$work"
    touch "$cache/$package.done"
  fi
  eval "files=(${set#* })"
  for f in "${files[@]}"; do
    [ -f "$cache/$package/$f" ] && echo "$cache/$package/$f"
  done
done
