#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer (leak detection
# included) and UndefinedBehaviorSanitizer in their own folder
# (build-sanitize, or $MV_SANITIZE_DIR) and runs every test headless. Any
# report fails the run, whether it stopped its test or not: every sanitizer
# writes to a log file of its own (one per process), and a log that is not
# empty counts as a fault.
#
#   scripts/sanitize-tests.sh [ctest options]   e.g. -R test_about
#
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MV_SANITIZE_DIR:-$root/build-sanitize}
jobs=${MV_JOBS:-$(nproc)}
"$root/scripts/install-deps.sh"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --parallel "$jobs"

cd "$build"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
common=abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:log_path=$logs/asan
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan
export QT_QPA_PLATFORM=offscreen
status=0
ASAN_OPTIONS=detect_leaks=1:$common \
  ctest --output-on-failure --parallel "$jobs" "$@" 2>&1 | tee "$logs/ctest.txt" || status=$?

# A report that did not stop its test still counts, in a log file or in the
# output of a test.
faults=0
for f in "$logs"/asan.* "$logs"/ubsan.*; do
  [ -s "$f" ] || continue
  faults=1
  echo "== sanitizer log ${f##*/}" >&2
  cat "$f" >&2
done
if grep -qE "runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer" \
     "$logs"/ctest.txt; then
  faults=1
fi
if [ "$faults" -ne 0 ]; then
  echo "sanitize-tests: the sanitizers reported faults (see above)" >&2
  exit 1
fi
exit $status
