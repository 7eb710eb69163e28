#!/usr/bin/env bash
# Runs the benchmarks and prints each ratio against its goal.
#   bench/ratios.sh [build-directory] [-- benchmark arguments...]
# The build directory defaults to build/linux (cmake --preset linux && cmake --build build/linux).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/linux}"
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
exec python3 "$here/ratios.py" "$build/quorvane_bench" -- "$@"
