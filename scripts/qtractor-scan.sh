#!/usr/bin/env bash
# Has Debian's Qtractor scan build/linux/Quorvane.clap as it does when it looks through CLAP_PATH
# or ~/.clap: its own scanner opens the module, reads the factory and creates the plug-in, and
# prints what it found in one line (name, audio in:out, MIDI in:out, parameters, GUI, id).
#
#   bash scripts/qtractor-scan.sh [FILE.clap]
#
# A manual tool, not a test; it installs Qtractor if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
plugin=${1:-}
if [ -z "$plugin" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target QuorvaneClap
  plugin=$PWD/build/linux/Quorvane.clap
fi
case $plugin in /*) ;; *) plugin=$PWD/$plugin ;; esac
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ ! -x "$scanner" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends qtractor
fi
line=$(printf 'CLAP:%s\n' "$plugin" | "$scanner")
[ -n "$line" ] || { echo "qtractor-scan: Qtractor found no plug-in in $plugin" >&2; exit 1; }
echo "$line"
