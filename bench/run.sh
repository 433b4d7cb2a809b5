#!/usr/bin/env bash
# Every figure of what a user feels, RUNS (default 5) runs each, then one
# summary of them all: the windows offscreen (bench/run-ui.sh), the windows
# under Xvfb (MV_BENCH_XVFB=1 bench/run-ui.sh), the transfers offscreen
# (bench/run-transfer.sh); MV_BENCH_TRANSFER_XVFB=1 adds the transfers under
# Xvfb.
#
#   bench/run.sh [RUNS]
#
# Work folders: ui/ and transfer/ of $MV_BENCH_DIR when it is set, else each
# script's own; the summary is kept in summary.txt of the transfers' one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
tmp=${TMPDIR:-/tmp}
ui_work=${MV_BENCH_DIR:+$MV_BENCH_DIR/ui}
transfer_work=${MV_BENCH_DIR:+$MV_BENCH_DIR/transfer}
ui_work=${ui_work:-$tmp/mirvane-bench-ui}
transfer_work=${transfer_work:-$tmp/mirvane-bench-transfer}
unset QT_QPA_PLATFORM

kinds=("$ui_work/runs/ui" "$ui_work/runs/ui-xvfb" "$transfer_work/runs/transfer")
MV_BENCH_DIR=$ui_work "$here/run-ui.sh" "$runs"
echo
MV_BENCH_DIR=$ui_work MV_BENCH_XVFB=1 "$here/run-ui.sh" "$runs"
echo
MV_BENCH_DIR=$transfer_work "$here/run-transfer.sh" "$runs"
if [ "${MV_BENCH_TRANSFER_XVFB:-}" = 1 ]; then
  echo
  MV_BENCH_DIR=$transfer_work MV_BENCH_XVFB=1 "$here/run-transfer.sh" "$runs"
  kinds+=("$transfer_work/runs/transfer-xvfb")
fi

files=()
for kind in "${kinds[@]}"; do
  files+=("$kind"-[0-9]*.txt)
done
echo
echo "== every figure"
"$here/summarize.py" "${files[@]}" | tee "$transfer_work/summary.txt"
