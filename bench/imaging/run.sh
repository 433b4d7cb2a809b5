#!/usr/bin/env bash
# Photo preparation benchmark: builds bench_prepare, generates COUNT 6000 x 4000
# JPEG photos, prepares them through PhotoPreparation::prepare as the gallery
# batch does, then times the web-size step alone, and prints the peak memory. When vipsthumbnail is installed it is timed on the
# same full-quality copies (one call for all of them) and compared with the
# web-size step (target: at most 1.5 times vipsthumbnail's time).
#
#   bench/imaging/run.sh [COUNT]        default COUNT 5
#
# Work folder: $MV_BENCH_DIR, or mirvane-bench-imaging in the temporary folder
# (emptied first). Build folder: $MV_BUILD_DIR, or build/ of the checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MV_BUILD_DIR:-$root/build}
count=${1:-5}
work=${MV_BENCH_DIR:-${TMPDIR:-/tmp}/mirvane-bench-imaging}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${MV_BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
cmake --build "$build" --target bench_prepare --parallel "$(nproc)" >/dev/null
bench="$build/bin/bench_prepare"

rm -rf "$work"
mkdir -p "$work"
echo "== generating $count photos in $work"
QT_QPA_PLATFORM=offscreen "$bench" generate "$work" "$count"
echo "== preparing"
QT_QPA_PLATFORM=offscreen "$bench" run "$work" | tee "$work/report.txt"
web_ms=$(sed -n 's/^web_ms=//p' "$work/report.txt")

if command -v vipsthumbnail >/dev/null 2>&1; then
  mkdir -p "$work/vips"
  start=$(date +%s%N)
  vipsthumbnail "$work"/out/*-hd.jpg -s 1024 -o "$work/vips/tn_%s.jpg"
  end=$(date +%s%N)
  awk -v ns="$((end - start))" -v n="$count" -v web="$web_ms" 'BEGIN {
    vips = ns / 1e6 / n
    printf "vipsthumbnail -s 1024: %.1f ms/photo\n", vips
    printf "web-size step / vipsthumbnail: %.2f (target 1.5 or less)\n", web / vips
  }'
else
  echo "vipsthumbnail not installed: comparison skipped (Debian: apt-get install libvips-tools)"
fi
