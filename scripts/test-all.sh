#!/usr/bin/env bash
# Builds everything (Linux module, both Windows DLLs) and runs every test: natively, then the
# Windows builds under Wine on a virtual display, with the Linux build's render and its editor's
# frames of a scripted performance, and its WAV of the demo phrase, as the references that the
# Windows builds must match bit for bit; last the release's artefacts made from these builds.
# Installs whatever is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh

for preset in linux win32 win64; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo "== test linux"
ctest --preset linux

bash scripts/sanitizer-tests.sh

# The browser build in headless Chromium, held to the Linux build's render and editor frame.
bash scripts/web-tests.sh

export QUORVANE_REFERENCE_RENDER="$root/build/linux/crossbuild-render.f32"
export QUORVANE_REFERENCE_SCRIPT="$root/build/linux/editor-script.frames"
export QUORVANE_REFERENCE_EDITOR="$root/build/linux/editor-linux.pixels"
export QUORVANE_REFERENCE_DEMO_RENDER="$root/build/linux/demo-phrase.wav"
export QUORVANE_WINEPREFIX="${QUORVANE_WINEPREFIX:-$root/build/wineprefix}"

xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash scripts/wine-tests.sh win32 win64

# The release made from these builds, installed as users install it (under Wine for Windows).
bash scripts/release-tests.sh
echo "== all tests passed"
