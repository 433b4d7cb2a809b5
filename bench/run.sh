#!/usr/bin/env bash
# Both benchmarks of what a user feels, five runs each (or RUNS): the
# windows (bench/run-ui.sh) and the transfers (bench/run-transfer.sh).
#
#   bench/run.sh [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/run-ui.sh" "${1:-5}"
echo
"$here/run-transfer.sh" "${1:-5}"
