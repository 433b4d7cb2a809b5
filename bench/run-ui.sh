#!/usr/bin/env bash
# The windows' benchmark, five runs (or RUNS): builds bench_ui, generates its
# photos once (two of 24 megapixels, one of 100, a folder of 2,000), then
# runs each measure in a process of its own RUNS times and prints every
# figure's min/median/max with its target.
#
#   bench/run-ui.sh [RUNS]
#
# Work folder: $MV_BENCH_DIR, or mirvane-bench-ui in the temporary folder
# (photos kept; each run's figures in runs/). Build folder: $MV_BUILD_DIR, or
# build/ of the checkout. Offscreen unless $QT_QPA_PLATFORM says otherwise
# (MV_BENCH_XVFB=1: under Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
bench_under_xvfb "$@"
bench_settings ui "$@"

bench_build bench_ui
bin=$build/bin/bench_ui

mkdir -p "$work"
"$bin" generate "$work"
bench_fresh_runs ui
for run in $(seq 1 "$runs"); do
  out=$work/runs/$kind-$run.txt
  bench_run_begins "$run" "$out"
  for measure in select resize folder drop drag gallery export exportstale export90 export7 export7late; do
    bench_measure "$bin" "$measure" "$work"
  done
done
bench_summary
