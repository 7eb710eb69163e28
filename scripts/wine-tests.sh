#!/usr/bin/env bash
# Runs the Windows builds' tests under Wine. Needs a display (test-all.sh gives it a virtual one).
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX="${QUORVANE_WINEPREFIX:-$PWD/build/wineprefix}" WINEDEBUG=-all
export QUORVANE_WINEPREFIX="$WINEPREFIX"
# No .NET or HTML engine is needed, and a new prefix must never stop to offer to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"

# One long-lived server for all tests: each Wine start then costs a fraction of a second instead
# of several. It answers non-zero when a server already runs for this prefix, which serves too.
wineserver -p 60 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Wine's own background programs start with the first Windows program and outlive it. Started
# here, with no terminal, they cannot hold a test's output open and keep CTest waiting.
wineboot --init </dev/null >/dev/null 2>&1 || true

[ $# -gt 0 ] || set -- win32 win64
for preset in "$@"; do
  echo "== test $preset (Wine)"
  ctest --preset "$preset"
done
