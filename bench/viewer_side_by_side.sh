#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Picture decoding, Tarnel against a bare libvips program, alternated so both see the same
# load. Makes a 4000 × 3000 JPEG and a 6000 × 4000 (24-megapixel) PNG, then for each runs
# ROUNDS processes of each program in turn (3 timed decodes per process after one warm-up),
# and prints the medians and their ratio; then the memory with the gallery open over 20
# pictures.
#   bench/viewer_side_by_side.sh BUILD_DIR [ROUNDS]
set -eu
build=${1:?usage: viewer_side_by_side.sh BUILD_DIR [ROUNDS]}
rounds=${2:-7}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-viewer-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

convert -size 4000x3000 plasma:'#204060-#e0a040' -seed 7 -quality 90 "$work/photo.jpg" 2>/dev/null ||
  convert -seed 7 -size 4000x3000 plasma:'#204060-#e0a040' -quality 90 "$work/photo.jpg"
convert -size 6000x4000 gradient:'#1d3557-#f1a208' -swirl 120 \
  -fill '#ffffff40' -draw 'circle 3000,2000 3000,600' "$work/big.png"
mkdir "$work/gallery"
for i in $(seq -w 1 20); do
  convert -seed "$i" -size 1600x1200 plasma:fractal -quality 85 "$work/gallery/g$i.jpg"
done

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
for picture in photo.jpg big.png; do
  : >"$work/t" && : >"$work/b"
  for ((i = 1; i <= rounds; i++)); do
    "$build/bench/viewer_bench" "$work/$picture" 4 2>/dev/null | tail -n 3 | awk '{ print $2 }' >>"$work/t"
    "$build/bench/bare_vips_decode" "$work/$picture" 4 | tail -n 3 | awk '{ print $2 }' >>"$work/b"
  done
  t=$(median <"$work/t")
  b=$(median <"$work/b")
  echo "$picture ($(stat -c %s "$work/$picture") bytes): tarnel ${t}s bare ${b}s ratio $(awk -v t="$t" -v b="$b" 'BEGIN { printf "%.3f", t / b }')"
done
"$build/bench/viewer_bench" --gallery "$work/gallery" 2>/dev/null |
  awk '{ printf "gallery open after browsing %d pictures: footprint %.1f MiB, resident %.1f MiB\n", $2, $3 / 1048576, $4 / 1048576 }'
