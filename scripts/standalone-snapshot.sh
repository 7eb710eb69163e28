#!/usr/bin/env bash
# Paints docs/standalone.png: the standalone's window on a virtual display, a note gliding in from
# a JACK MIDI sequencer, played through a JACK server of its own (dummy backend), read back from
# the screen.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target quorvane Quorvane
command -v import >/dev/null || apt-get install -y -q --no-install-recommends imagemagick >/dev/null

export JACK_DEFAULT_SERVER="quorvane-snapshot-$$"
config=$(mktemp -d)
cleanup() {
  [ -n "${quorvane:-}" ] && kill "$quorvane" 2>/dev/null || true
  [ -n "${jackd:-}" ] && kill "$jackd" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$config"
}
trap cleanup EXIT
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
jackd=$!
for _ in $(seq 100); do
  [ -S "/dev/shm/jack_${JACK_DEFAULT_SERVER}_$(id -u)_0" ] && jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done

mkdir -p docs
XDG_CONFIG_HOME="$config" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build/linux/quorvane --reset &
  for _ in $(seq 100); do xwininfo -name Quorvane >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  # A high note from 0.75 s into each four seconds, once connected, caught as it glides in.
  jack_midiseq keys 192000 36000 84 144000 >/dev/null 2>&1 &
  sleep 0.5
  jack_connect keys:out Quorvane:midi_in
  sleep 0.6
  import -window "$(xwininfo -name Quorvane | sed -n "s/.*Window id: \(0x[0-9a-f]*\).*/\1/p")" docs/standalone.png
  kill %2 %1; wait'
echo "docs/standalone.png"
