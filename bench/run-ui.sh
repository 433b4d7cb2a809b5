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
# MV_BENCH_XVFB=1: under a virtual X server (Debian: xvfb, installed when
# missing and this runs as root) with Qt's xcb platform, instead of offscreen.
if [ "${MV_BENCH_XVFB:-}" = 1 ] && [ -z "${MV_BENCH_UNDER_XVFB:-}" ]; then
  if ! command -v xvfb-run >/dev/null && [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y xvfb xauth >/dev/null
  fi
  MV_BENCH_UNDER_XVFB=1 QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MV_BUILD_DIR:-$root/build}
runs=${1:-5}
work=${MV_BENCH_DIR:-${TMPDIR:-/tmp}/mirvane-bench-ui}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${MV_BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
cmake --build "$build" --target bench_ui --parallel "${MV_BUILD_JOBS:-$(nproc)}" >/dev/null
bin=$build/bin/bench_ui

mkdir -p "$work"
"$bin" generate "$work"
rm -rf "$work/runs"
mkdir -p "$work/runs"
echo "== $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(date -u '+%Y-%m-%d %H:%M UTC'), $QT_QPA_PLATFORM"
for run in $(seq 1 "$runs"); do
  out=$work/runs/ui-$run.txt
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  echo "== run $run of $runs, load $load"
  echo "@load ${load%% *}" > "$out"
  for measure in select resize folder gallery export exportstale; do
    "$bin" "$measure" "$work" 2> >(grep -v 'does not support' >&2) | tee -a "$out" | grep -v '^@'
  done
done
echo
"$root/bench/summarize.py" "$work"/runs/ui-*.txt | tee "$work/summary.txt"
