#!/usr/bin/env bash
# Builds what a user installs from the linux preset (the plug-in in every format, quorvane-host and
# the standalone quorvane; not the tests and benchmarks), plays the demo phrase through the VST 2
# module into out/demo.wav, and draws its spectrogram into out/demo.png.
#
# The pitch spring is set slower and less damped than its default, so that every leap is heard
# as a glide that swings past the new note and settles on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --native-only
cmake --preset linux
cmake --build --preset linux --target Quorvane QuorvaneClap Quorvane_vst3 \
  quorvane_lv2_dsp quorvane_lv2_ui quorvane_lv2_turtle_files quorvane-host quorvane

mkdir -p out
summary=$(build/linux/quorvane-host build/linux/Quorvane.so examples/demo-phrase.mid out/demo.wav \
  --param FrqRate=0.3 --param FrqOSht=0.85 --quiet)
# The two channels are identical, so one is drawn; resampling to 7 kHz shows the 0 to 3.5 kHz
# where the voice's pitch moves.
sox -V1 out/demo.wav -n remix 1 rate 7k \
  spectrogram -x 1200 -y 500 -z 90 -t "Quorvane: demo phrase (FrqRate 0.3, FrqOSht 0.85)" -o out/demo.png

echo "spectrogram: out/demo.png"
echo "$summary"
