#!/usr/bin/env bash
# The transfer benchmark, five runs (or RUNS): builds bench_transfer, then
# runs `bench_transfer run` RUNS times (the gallery batch alone and through
# the gallery window, full-size copy off and on, with the plain libcurl loop;
# the FTP batch alone and through the FTP window; vipsthumbnail -s 1024 on all
# cores over the same photos in the same run) and prints every figure's
# min/median/max with its target.
#
#   bench/run-transfer.sh [RUNS [COUNT [FTP_COUNT [LONG_COUNT]]]]
#
# Default 5 runs of 10 photos, FTP 3; LONG_COUNT (none by default, e.g. 500)
# adds a long batch through the gallery window (full-size copy off) to each
# run, beside the COUNT photos' one (its photos are made once: 9.5 MB each).
#
# vipsthumbnail (Debian: libvips-tools) is installed when missing and this
# runs as root. Work folder: $MV_BENCH_DIR, or mirvane-bench-transfer in the
# temporary folder (photos kept; each run's report in runs/). Build folder:
# $MV_BUILD_DIR, or build/ of the checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
bench_under_xvfb "$@"
bench_settings transfer "$@"
count=${2:-10}
ftp_count=${3:-3}
long_count=${4:-0}

if ! command -v vipsthumbnail >/dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y libvips-tools >/dev/null
  else
    echo "vipsthumbnail missing (Debian: libvips-tools): no ratio to it" >&2
  fi
fi
bench_build bench_transfer

mkdir -p "$work"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
bench_fresh_runs transfer
for run in $(seq 1 "$runs"); do
  out=$work/runs/$kind-$run.txt
  bench_run_begins "$run" "$out"
  bench_measure "$build/bin/bench_transfer" run "$work" "$count" "$ftp_count" "$long_count"
done
bench_summary
