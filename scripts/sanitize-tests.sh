#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own folder (build-sanitize, or
# $MV_SANITIZE_DIR) and runs every test headless. Any report fails the run.
#
# Leak detection is off: at the exit of a test whose worker threads (Qt's
# global thread pool) are still parked, LeakSanitizer itself fails ("Tracer
# caught signal 11 ... LeakSanitizer has encountered a fatal error"), which
# would fail a test that has no fault. Memory errors and undefined behaviour
# are all checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MV_SANITIZE_DIR:-$root/build-sanitize}
"$root/scripts/install-deps.sh"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cd "$build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@" 2>&1 | tee "$log" || status=$?
# A report that did not stop its test still counts.
if grep -qE "runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: (Address|UndefinedBehavior)Sanitizer" "$log"; then
  echo "sanitize-tests: the sanitizers reported faults (see above)" >&2
  exit 1
fi
exit $status
