# Shared by the benchmark scripts (sourced, never run).

# MV_BENCH_XVFB=1: the calling script runs again under a virtual X server
# (Debian: xvfb, installed when missing and this runs as root) with Qt's xcb
# platform, instead of offscreen. Call with the script's arguments.
bench_under_xvfb() {
  if [ "${MV_BENCH_XVFB:-}" = 1 ] && [ -z "${MV_BENCH_UNDER_XVFB:-}" ]; then
    if ! command -v xvfb-run >/dev/null && [ "$(id -u)" = 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y xvfb xauth >/dev/null
    fi
    MV_BENCH_UNDER_XVFB=1 QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
  fi
}

# Empties the runs/ folder of $work and prints the machine the runs are on.
bench_fresh_runs() {
  rm -rf "$work/runs"
  mkdir -p "$work/runs"
  echo "== $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(date -u '+%Y-%m-%d %H:%M UTC'), $QT_QPA_PLATFORM"
}

# Starts the report of run $1 (of $runs) in the file $2 with the machine's load.
bench_run_begins() {
  local load
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  echo "== run $1 of $runs, load $load"
  echo "@load ${load%% *}" > "$2"
}

# Configures $build when it has never been, then builds the target given.
bench_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${MV_BUILD_TYPE:-RelWithDebInfo} >/dev/null
  fi
  cmake --build "$build" --target "$1" --parallel "${MV_BUILD_JOBS:-$(nproc)}" >/dev/null
}
