#!/usr/bin/env bash
# Every benchmark, RUNS (default 5) runs each, then one summary of them all:
# the windows offscreen (bench/run-ui.sh), the windows under Xvfb
# (MV_BENCH_XVFB=1 bench/run-ui.sh), the transfers offscreen
# (bench/run-transfer.sh, 10 photos, FTP 3 and a long batch of
# $MV_BENCH_LONG_COUNT photos, default 500, 0 for none; MV_BENCH_TRANSFER_XVFB=1
# adds them under Xvfb), the FTP window (bench/run-ftp.sh, a batch of
# $MV_BENCH_FTP_COUNT photos, default 2,000) and the parts (bench/run-parts.sh).
#
#   bench/run.sh [RUNS]
#
# Work folders: ui/, transfer/, ftp/ and parts/ of $MV_BENCH_DIR when it is set,
# else each script's own; the summary is kept in summary.txt of the
# transfers' one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
tmp=${TMPDIR:-/tmp}
ui_work=${MV_BENCH_DIR:+$MV_BENCH_DIR/ui}
transfer_work=${MV_BENCH_DIR:+$MV_BENCH_DIR/transfer}
ftp_work=${MV_BENCH_DIR:+$MV_BENCH_DIR/ftp}
parts_work=${MV_BENCH_DIR:+$MV_BENCH_DIR/parts}
ui_work=${ui_work:-$tmp/mirvane-bench-ui}
transfer_work=${transfer_work:-$tmp/mirvane-bench-transfer}
ftp_work=${ftp_work:-$tmp/mirvane-bench-ftp}
parts_work=${parts_work:-$tmp/mirvane-bench-parts}
unset QT_QPA_PLATFORM

# A script that fails is said; the summary shows what the others measured.
step() {
  echo
  "$@" || echo "!! $* failed"
}
kinds=("$ui_work/runs/ui" "$ui_work/runs/ui-xvfb" "$transfer_work/runs/transfer" "$ftp_work/runs/ftp"
       "$parts_work/runs/parts")
step env MV_BENCH_DIR="$ui_work" "$here/run-ui.sh" "$runs"
step env MV_BENCH_DIR="$ui_work" MV_BENCH_XVFB=1 "$here/run-ui.sh" "$runs"
long=${MV_BENCH_LONG_COUNT:-500}
step env MV_BENCH_DIR="$transfer_work" "$here/run-transfer.sh" "$runs" 10 3 "$long"
if [ "${MV_BENCH_TRANSFER_XVFB:-}" = 1 ]; then
  step env MV_BENCH_DIR="$transfer_work" MV_BENCH_XVFB=1 "$here/run-transfer.sh" "$runs" 10 3 "$long"
  kinds+=("$transfer_work/runs/transfer-xvfb")
fi
step env MV_BENCH_DIR="$ftp_work" "$here/run-ftp.sh" "$runs" "${MV_BENCH_FTP_COUNT:-2000}"
step env MV_BENCH_DIR="$parts_work" "$here/run-parts.sh" "$runs"

shopt -s nullglob
files=()
for kind in "${kinds[@]}"; do
  files+=("$kind"-[0-9]*.txt)
done
mkdir -p "$transfer_work"
echo
echo "== every figure"
"$here/summarize.py" "${files[@]}" | tee "$transfer_work/summary.txt"
