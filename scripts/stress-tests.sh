#!/usr/bin/env bash
# Builds, then runs the whole suite 20 times over, all tests in parallel, to
# show that no test depends on the machine's load. Stops at the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "${MV_BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --repeat until-fail:20 --parallel "$(nproc)" "$@"
