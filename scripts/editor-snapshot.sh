#!/usr/bin/env bash
# Paints docs/editor.png: the Linux build's Quorvane.so loaded by quorvane-host, which opens the
# editor in a window of its own on a virtual display after playing the test scene into it, and
# writes the window's pixels (quorvane-host --editor-png). The Windows DLL's test compares its own
# window with this picture pixel for pixel.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target editor_window_tests quorvane-host Quorvane event_recorder_fixture
build/linux/editor_window_tests --gtest_filter='EditorPicture.QuorvanesEditor*' --gtest_brief=1 |
  grep -v '^\[' || true
test -s build/linux/editor-linux.png || { echo "editor-snapshot: no picture was made" >&2; exit 1; }
mkdir -p docs
cp build/linux/editor-linux.png docs/editor.png
echo "docs/editor.png"
