#!/usr/bin/env bash
# Configures and builds into build/ (or $MV_BUILD_DIR), with $MV_BUILD_JOBS jobs
# (all cores unless told).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MV_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${MV_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build" --parallel "${MV_BUILD_JOBS:-$(nproc)}"
