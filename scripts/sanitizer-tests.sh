#!/usr/bin/env bash
# The native suite under AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer,
# the two-thread stress test under ThreadSanitizer, and the fuzzers: each replays its committed
# corpus, then fuzzes for a bounded time in a scratch corpus under build/. Any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# LeakSanitizer's stop-the-world tracer itself crashes now and then at a process's exit on a
# loaded machine ("Tracer caught signal 11"), after the test has passed and before any leak is
# looked for. Tests that failed in that way only, and in no other, run once more; any other
# failure, or a second one, fails the run.
run_tests() {
  local preset=$1 report
  report="build/$preset/test-report.xml"
  ctest --preset "$preset" --output-junit "$PWD/$report" && return 0
  local crashed
  crashed=$(python3 scripts/tracer_crashes_only.py "$report") || return 1
  echo "== $preset: LeakSanitizer's tracer crashed after these tests passed; running them again:"
  echo "$crashed"
  ctest --preset "$preset" --rerun-failed
}

for preset in asan tsan fuzz; do
  start=$SECONDS
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== test $preset"
  run_tests "$preset"
  echo "== $preset took $((SECONDS - start)) s"
done
