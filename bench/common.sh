# Shared by the benchmark scripts (sourced, never run).

# MV_BENCH_XVFB=1: the calling script runs again under a virtual X server
# (Debian: xvfb, installed when missing and this runs as root) with Qt's xcb
# platform, instead of offscreen. Call with the script's arguments.
bench_under_xvfb() {
  if [ "${MV_BENCH_XVFB:-}" = 1 ] && [ -z "${MV_BENCH_UNDER_XVFB:-}" ]; then
    if ! command -v xvfb-run >/dev/null && [ "$(id -u)" = 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y xvfb xauth >/dev/null
    fi
    if ! command -v xvfb-run >/dev/null; then
      echo "xvfb-run missing (Debian: xvfb): nothing measured under Xvfb" >&2
      exit 1
    fi
    MV_BENCH_UNDER_XVFB=1 QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
  fi
}

# The settings of a run script named $1 (ui, transfer, ftp, parts), given
# its arguments after it: $build ($MV_BUILD_DIR, or build/ of the checkout
# $root), $runs (its first argument, default 5), $work ($MV_BENCH_DIR, or
# mirvane-bench-$1 in the temporary folder) and the Qt platform (offscreen
# unless $QT_QPA_PLATFORM says otherwise).
bench_settings() {
  build=${MV_BUILD_DIR:-$root/build}
  runs=${2:-5}
  work=${MV_BENCH_DIR:-${TMPDIR:-/tmp}/mirvane-bench-$1}
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
}

# Sets $kind, the name of this script's runs: $1 offscreen, "$1-xvfb" under
# the virtual X server, "$1-PLATFORM" on another platform. Removes the earlier
# runs of that kind from runs/ of $work (other kinds stay) and prints the
# machine the runs are on.
bench_fresh_runs() {
  kind=$1
  if [ -n "${MV_BENCH_UNDER_XVFB:-}" ]; then
    kind=$1-xvfb
  elif [ "$QT_QPA_PLATFORM" != offscreen ]; then
    kind=$1-$QT_QPA_PLATFORM
  fi
  mkdir -p "$work/runs"
  rm -f "$work/runs/$kind"-[0-9]*.txt
  echo "== $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(date -u '+%Y-%m-%d %H:%M UTC'), $QT_QPA_PLATFORM"
}

# Runs a benchmark program (its arguments), adds its output to the run's
# file $out and shows its lines but the figures; a program that fails is
# said and the runs go on (its figures are missing from the summary).
bench_measure() {
  local status=0
  "$@" 2> >(grep -v 'does not support' >&2) | tee -a "$out" | { grep -v '^@' || true; } || status=$?
  if [ "$status" != 0 ]; then
    echo "!! $(basename "$1") ${2:-} failed (status $status)"
  fi
}

# Prints the summary of this script's runs and keeps it in summary-$kind.txt.
bench_summary() {
  echo
  "$root/bench/summarize.py" "$work/runs/$kind"-[0-9]*.txt | tee "$work/summary-$kind.txt"
}

# Starts the report of run $1 (of $runs) in the file $2 with the machine's load.
bench_run_begins() {
  local load
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  echo "== run $1 of $runs, load $load, $QT_QPA_PLATFORM" | tee "$2"
  echo "@load ${load%% *}" >> "$2"
}

# Configures $build when it has never been, then builds the target given.
bench_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${MV_BUILD_TYPE:-RelWithDebInfo} >/dev/null
  fi
  cmake --build "$build" --target "$1" --parallel "${MV_BUILD_JOBS:-$(nproc)}" >/dev/null
}
