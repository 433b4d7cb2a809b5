#!/usr/bin/env bash
# The benchmarks of the parts, five runs (or RUNS), each program in a process
# of its own per run: the photo preparation (bench_prepare, beside
# vipsthumbnail on the same copies), the 100-megapixel export (bench_export,
# each case in a process of its own), the category tree (bench_treelist), the
# category list in its window (bench_treelist_view, five fills per run, the
# worst counts) and the JSON reader (bench_json). Prints every figure's
# min/median/max with its target.
#
#   bench/run-parts.sh [RUNS]
#
# Work folder: $MV_BENCH_DIR, or mirvane-bench-parts in the temporary folder
# (photos kept; each run's figures in runs/). Build folder: $MV_BUILD_DIR, or
# build/ of the checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
bench_settings parts "$@"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}

for target in bench_prepare bench_export bench_treelist bench_treelist_view bench_json; do
  bench_build "$target"
done
mkdir -p "$work/imaging" "$work/export"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
photos=5
if [ "$(find "$work/imaging" -maxdepth 1 -name 'photo-*.jpg' | wc -l)" != "$photos" ]; then
  rm -f "$work/imaging"/photo-*.jpg
  "$build/bin/bench_prepare" generate "$work/imaging" "$photos" >/dev/null
fi
if ! command -v vipsthumbnail >/dev/null; then
  echo "vipsthumbnail missing (Debian: libvips-tools): no ratio to it" >&2
fi

bench_fresh_runs parts
for run in $(seq 1 "$runs"); do
  out=$work/runs/$kind-$run.txt
  bench_run_begins "$run" "$out"
  bench_measure "$build/bin/bench_prepare" run "$work/imaging"
  # vipsthumbnail on the full-quality copies the preparation just wrote,
  # beside its web-size step from them.
  web_ms=$(sed -n 's/^@prepare.web_ms //p' "$out" | tail -n 1)
  if command -v vipsthumbnail >/dev/null && [ -n "$web_ms" ]; then
    rm -rf "$work/imaging/vips"
    mkdir -p "$work/imaging/vips"
    start=$(date +%s%N)
    if vipsthumbnail "$work/imaging"/out/*-hd.jpg -s 1024 -o "$work/imaging/vips/tn_%s.jpg"; then
      end=$(date +%s%N)
      awk -v ns="$((end - start))" -v n="$photos" -v web="$web_ms" 'BEGIN {
        vips = ns / 1e6 / n
        printf "vipsthumbnail -s 1024 on the same copies: %.1f ms/photo, web-size step / vips %.2f\n", vips, web / vips
        printf "@prepare.vips_ms %.6f\n@prepare.web_vips_ratio %.6f\n", vips, web / vips
      }' | tee -a "$out" | grep -v '^@'
    fi
  fi
  bench_measure "$build/bin/bench_export" "$work/export"
  bench_measure "$build/bin/bench_treelist"
  bench_measure "$build/bin/bench_treelist_view" 5
  bench_measure "$build/bin/bench_json"
done
bench_summary
