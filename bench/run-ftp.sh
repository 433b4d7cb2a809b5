#!/usr/bin/env bash
# The FTP window's benchmark, five runs (or RUNS): builds bench_ftpwindow
# (and bench_transfer, whose test gallery serves the gallery window's quit),
# makes its photos once, then runs each measure RUNS times, each in a
# process of its own, and prints every figure's min/median/max with its
# target:
#   - the FTP window opened on a folder of 5,000 and of 20,000 files;
#   - the window closed during its batch of 10 photos of 24 MP and of 4
#     photos of 100 MP ("Redimensionner" off), until it is gone;
#   - "Quitter" during the FTP window's and the gallery window's batch;
#   - an FTP batch of COUNT (default 2,000) photos through the window.
#
#   bench/run-ftp.sh [RUNS [COUNT]]
#
# Work folder: $MV_BENCH_DIR, or mirvane-bench-ftp in the temporary folder
# (photos kept; each run's report in runs/). Build folder: $MV_BUILD_DIR, or
# build/ of the checkout. MV_BENCH_XVFB=1 runs it under a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
bench_under_xvfb "$@"
bench_settings ftp "$@"
count=${2:-2000}

bench_build bench_ftpwindow
bench_build bench_transfer
mkdir -p "$work"
"$build/bin/bench_ftpwindow" generate "$work" > /dev/null
bench_fresh_runs ftp
for run in $(seq 1 "$runs"); do
  out=$work/runs/$kind-$run.txt
  bench_run_begins "$run" "$out"
  for measure in "open 5000" "open 20000" "close 24" "close 100" "quit ftp" "quit gallery" \
                 "batch $count"; do
    set -- $measure
    bench_measure "$build/bin/bench_ftpwindow" "$1" "$work" "$2"
  done
done
bench_summary
