#!/usr/bin/env bash
# Paints docs/editor.png: the real 32-bit Quorvane.dll under Wine, its editor open in a host
# window on a virtual display, read back from the screen. Needs the win32 build (test-all.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset win32 --target editor_snapshot Quorvane
mkdir -p docs
export WINEPREFIX="${QUORVANE_WINEPREFIX:-$PWD/build/wineprefix}" WINEDEBUG=-all
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wineserver -p 10 || true
  wineboot --init </dev/null >/dev/null 2>&1 || true
  wine build/win32/editor_snapshot.exe build/win32/editor.bmp
  wineserver -k || true'
command -v /usr/bin/convert >/dev/null || apt-get install -y -q --no-install-recommends imagemagick >/dev/null
/usr/bin/convert build/win32/editor.bmp docs/editor.png
echo "docs/editor.png"
