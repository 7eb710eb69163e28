#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix, quietly. CTest uses this as the
# emulator of the Windows builds.
set -euo pipefail
export WINEPREFIX="${QUORVANE_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"
exec wine "$@"
