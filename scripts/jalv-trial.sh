#!/usr/bin/env bash
# Plays Quorvane.lv2 in jalv, Debian's LV2 host, as a new user would: the bundle copied into
# ~/.lv2, jalv.gtk3 running it as a JACK client with its editor in jalv's window, notes from a
# JACK MIDI port, and the sound recorded from its outputs. Writes a screenshot of the editor, and
# one of jalv's Presets menu open over it, which lists the factory presets.
#
#   bash scripts/jalv-trial.sh [OUT.png [PRESETS.png]]   (default docs/jalv.png, docs/jalv-presets.png)
#
# A manual tool, not a test. Everything runs in a throw-away home folder, on a virtual display
# and a JACK server of its own with the dummy backend, so it needs no sound card and touches
# neither the user's ~/.lv2 nor a running JACK server. JALV_KEEP=1 keeps the folder and logs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-docs/jalv.png}
case $out in /*) ;; *) out=$root/$out ;; esac
presets_out=${2:-docs/jalv-presets.png}
case $presets_out in /*) ;; *) presets_out=$root/$presets_out ;; esac

trial_name=jalv-trial trial_keep=JALV_KEEP
source scripts/trial-common.sh

# --- What it needs: the build's packages, jalv, and X tools for the picture. ------------------
trial_need_packages jalv xvfb xauth x11-utils xdotool imagemagick sox

# QUORVANE_TRIAL_INSTALLED=1: the bundle the package installed in /usr/lib/lv2, not the build's.
installed=${QUORVANE_TRIAL_INSTALLED:-0}
if [ "$installed" != 1 ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target quorvane_lv2_dsp quorvane_lv2_ui
fi

trial_work_folder

# --- A fresh user: own home, the bundle installed with the README's one-line copy. ------------
export HOME=$work/home
mkdir -p ~/.lv2
[ "$installed" = 1 ] || cp -r "$root/build/linux/Quorvane.lv2" ~/.lv2/
unset LV2_PATH

# --- A virtual display and a JACK server of our own. ------------------------------------------
trial_start_display 800x600x24 10

export JACK_DEFAULT_SERVER=quorvane-jalv-$$
export JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || die "the JACK server did not start (see $work/jackd.log)"

wait_for_port() {
  for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -qx "$1" && return 0; sleep 0.1; done
  die "no JACK port $1"
}

# --- jalv.gtk3 runs the plug-in by its URI, found in ~/.lv2, with its editor. ------------------
jalv.gtk3 --jack-name quorvane -x urn:quorvane:lv2:instrument >"$work/jalv.log" 2>&1 &
pids+=($!)
wait_for_port quorvane:events
wait_for_port quorvane:out_left

# A two-note loop of one second on a JACK MIDI port: A4, then E5.
jack_midiseq keys 48000 0 69 20000 24000 76 20000 >"$work/midiseq.log" 2>&1 &
pids+=($!)
wait_for_port keys:out
jack_connect keys:out quorvane:events

jack_rec -f "$work/jalv.wav" -d 3 quorvane:out_left quorvane:out_right >"$work/rec.log" 2>&1 ||
  die "jack_rec could not record (see $work/rec.log)"
peak=$(sox "$work/jalv.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
say "recorded 3 s from quorvane:out_left and out_right, peak $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || die "the notes were not heard (peak $peak)"

# The editor inside jalv's window: the window at the screen's corner, cut out of the screen.
window=$(xwininfo -root -tree | awk '/Quorvane/ {print $1; exit}')
[ -n "$window" ] || die "no jalv window with the plug-in's name"
geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print w "x" h "+" x "+" y}')
import -window root -crop "$geometry" +repage "$out"
say "wrote $out (jalv's window, $geometry)"

# Presets > the factory presets, as jalv lists what the bundle's preset files say: the menu opened
# with a click on its name in jalv's menu bar, and the screen cut to every window shown (jalv's,
# and the menu over and below it).
read -r wx wy < <(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')
xdotool mousemove $((wx + 70)) $((wy + 12)) click 1
sleep 1
shown() { # the geometry "W H X Y" of every top-level window on the screen
  xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}' | while read -r id; do
    xwininfo -id "$id" | awk '/Map State:/ {v = ($3 == "IsViewable")} /Width:/ {w=$2} /Height:/ {h=$2}
      /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {if (v) print w, h, x, y}'
  done
}
shown >"$work/shown.txt"
[ "$(wc -l <"$work/shown.txt")" -gt 1 ] || die "jalv's Presets menu did not open"
read -r cw ch cx cy < <(awk 'NR == 1 {l=$3; t=$4; r=$3+$1; b=$4+$2}
  {if ($3 < l) l=$3; if ($4 < t) t=$4; if ($3+$1 > r) r=$3+$1; if ($4+$2 > b) b=$4+$2}
  END {print r-l, b-t, l, t}' "$work/shown.txt")
import -window root -crop "${cw}x${ch}+${cx}+${cy}" +repage "$presets_out"
xdotool key Escape
say "wrote $presets_out (the Presets menu open, ${cw}x${ch})"
