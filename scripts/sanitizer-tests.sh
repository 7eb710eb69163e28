#!/usr/bin/env bash
# The native suite under AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer,
# the two-thread stress test under ThreadSanitizer, and the fuzzers: each replays its committed
# corpus, then fuzzes for a bounded time in a scratch corpus under build/. Any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in asan tsan fuzz; do
  start=$SECONDS
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== test $preset"
  ctest --preset "$preset"
  echo "== $preset took $((SECONDS - start)) s"
done
