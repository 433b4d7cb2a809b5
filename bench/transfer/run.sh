#!/usr/bin/env bash
# Transfer benchmark: builds bench_transfer, generates COUNT 6000 x 4000 JPEG
# photos (once: they are kept for the next runs), then times the gallery batch
# against the loopback test gallery with the full-size copy off and on, a
# plain libcurl loop posting the same full-size pieces to the same gallery,
# and the FTP batch over FTP_COUNT photos against the loopback test FTP
# server; prints each figure and each target with PASS or FAIL.
#
#   bench/transfer/run.sh [COUNT [FTP_COUNT]]     default COUNT 10, FTP_COUNT 3
#
# Work folder: $MV_BENCH_DIR, or mirvane-bench-transfer in the temporary
# folder (photos/ kept; the benchmark's other folders in it made anew, nothing
# else touched). Build folder:
# $MV_BUILD_DIR, or build/ of the checkout. Needs the ftp client and
# python3-pyftpdlib (both installed by scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MV_BUILD_DIR:-$root/build}
count=${1:-10}
ftp_count=${2:-3}
work=${MV_BENCH_DIR:-${TMPDIR:-/tmp}/mirvane-bench-transfer}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${MV_BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
cmake --build "$build" --target bench_transfer --parallel "$(nproc)" >/dev/null

mkdir -p "$work"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
echo "== $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load $(cut -d ' ' -f 1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
QT_QPA_PLATFORM=offscreen "$build/bin/bench_transfer" run "$work" "$count" "$ftp_count" | tee "$work/report.txt"
