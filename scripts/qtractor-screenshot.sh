#!/usr/bin/env bash
# Plays Quorvane.clap (or the VST 2 Quorvane.so) inside Debian's Qtractor the way a new user would,
# and takes a screenshot: the module copied into ~/.clap (~/.vst) and scanned by Qtractor's own
# scanner, a project with one MIDI track whose instrument is Quorvane, a clip of notes played
# through it on JACK's transport (its output recorded and its level read), and the plug-in's
# editor opened from the mixer.
#
#   bash scripts/qtractor-screenshot.sh [OUT.png]        (default docs/qtractor.png)
#   QTRACTOR_FORMAT=vst2 bash scripts/qtractor-screenshot.sh   (default docs/qtractor-vst2.png)
#
# A manual tool, not a test. Everything runs in a throw-away home folder on a virtual display
# with its own JACK server (dummy backend), so it needs no sound card and leaves the user's own
# settings alone. QTRACTOR_KEEP=1 keeps the home folder, the logs and the recording.
#
# Qtractor will not start its engine without an ALSA sequencer; where the kernel has none
# (no /dev/snd/seq) the stand-in of tools/seq-stand-in is preloaded into it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
format=${QTRACTOR_FORMAT:-clap}
case $format in
clap) target=QuorvaneClap file=Quorvane.clap folder=.clap type=CLAP picture=docs/qtractor.png ;;
vst2) target=Quorvane file=Quorvane.so folder=.vst type=VST picture=docs/qtractor-vst2.png ;;
*) printf 'qtractor-screenshot: QTRACTOR_FORMAT is clap or vst2, not %s\n' "$format" >&2 && exit 2 ;;
esac
out=${1:-$picture}
case $out in /*) ;; *) out=$root/$out ;; esac

trial_name=qtractor-screenshot trial_keep=QTRACTOR_KEEP trial_failure_picture=1
source scripts/trial-common.sh

# --- What it needs: the build's packages, the DAW, JACK, a window manager and X tools. ---------
trial_need_packages qtractor jackd2 libasound2-dev gcc xvfb xauth openbox xdotool x11-utils imagemagick sox

cmake --preset linux >/dev/null
cmake --build --preset linux --target "$target"
plugin=$root/build/linux/$file
[ -f "$plugin" ] || die "no plug-in at $plugin"

trial_work_folder

preload=""
if [ ! -e /dev/snd/seq ]; then
  say "no ALSA sequencer here: preloading the stand-in"
  cc -O2 -Wall -Wextra -shared -fPIC -o "$work/libseq_stand_in.so" \
    tools/seq-stand-in/seq_stand_in.c -lasound
  preload=$work/libseq_stand_in.so
fi

# --- A fresh user: own home, the plug-in copied into ~/.clap (~/.vst), Qtractor's scan. ---------
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME/$folder" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$plugin" "$HOME/$folder/"
installed=$HOME/$folder/$file
unset CLAP_PATH VST_PATH LXVST_PATH

# View > Options > Plugins > Paths lists ~/.clap and ~/.vst by default; "Scan" runs this scanner
# on each file.
scan=$(printf '%s:%s\n' "$type" "$installed" | /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan)
[ -n "$scan" ] || die "Qtractor's scanner found no plug-in in $installed"
say "Qtractor's scan: $scan"

# Qtractor's first-run settings serve as they are: it follows and leads JACK's transport ("Full")
# and opens a plug-in's own editor on a double-click ("Open plug-in's editor by default").

# --- JACK: a private server with the dummy backend. -------------------------------------------
export JACK_DEFAULT_SERVER=qtractor-screenshot-$$
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
pids+=($!)
for i in $(seq 1 40); do
  jack_lsp >/dev/null 2>&1 && break
  sleep 0.25
done
jack_lsp >/dev/null 2>&1 || die "JACK did not start (see $work/jackd.log)"

# --- The project: one MIDI track with Quorvane as its instrument and a clip of notes. ---------
# The clip is a type 1 MIDI file of 960 ticks a beat: a tempo track, then eight notes of a
# beat each (C4 E4 G4 C5 G4 E4 C4 C3) on channel 1, two bars at 120 beats a minute.
project=$work/project
mkdir -p "$project"
midi_bytes() { # "HEX HEX ..." -> the bytes on stdout
  local b
  for b in $1; do printf "\\x$b"; done
}
notes=""
for n in 3C 40 43 48 43 40 3C 30; do # each: on at once, off 960 ticks (87 40) later
  notes+="00 90 $n 64 87 40 80 $n 00 "
done
track1="$notes 00 FF 2F 00"
track1_len=$(wc -w <<<"$track1")
{
  midi_bytes "4D 54 68 64 00 00 00 06 00 01 00 02 03 C0"
  midi_bytes "4D 54 72 6B 00 00 00 0B 00 FF 51 03 07 A1 20 00 FF 2F 00"
  midi_bytes "4D 54 72 6B 00 00 00 $(printf '%02X' "$track1_len") $track1"
} >"$project/notes.mid"
[ "$track1_len" -lt 256 ] || die "the clip's track is too long for its one-byte length"

# Two bars at 120 beats a minute and 48 kHz: 192000 frames, from the project's start. The
# plug-in is named by its file name alone, which Qtractor looks for in its folders of that type
# (~/.clap or ~/.vst and the system's): the copy there is the one it loads.
cat >"$project/quorvane.qtr" <<EOF
<!DOCTYPE qtractorSession>
<session name="quorvane" version="Qtractor 0.9.31">
 <properties>
  <directory>$project</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <tracks>
  <track name="Quorvane" type="midi">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
    <midi-omni>true</midi-omni>
    <midi-channel>0</midi-channel>
    <midi-drums>false</midi-drums>
   </properties>
   <state>
    <mute>false</mute>
    <solo>false</solo>
    <record>false</record>
    <monitor>false</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <view>
    <height>96</height>
   </view>
   <clips>
    <clip name="notes">
     <properties>
      <name>notes</name>
      <start>0</start>
      <offset>0</offset>
      <length>192000</length>
      <gain>1</gain>
      <panning>0</panning>
      <mute>false</mute>
     </properties>
     <midi-clip>
      <filename>notes.mid</filename>
      <track-channel>1</track-channel>
      <revision>1</revision>
     </midi-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="$type">
     <filename>$file</filename>
     <index>0</index>
     <activated>true</activated>
    </plugin>
    <audio-output-bus>false</audio-output-bus>
   </plugins>
  </track>
 </tracks>
</session>
EOF

# --- A desktop: Xvfb on a free display, a window manager, Qtractor. ---------------------------
trial_start_display 1600x1000x24 20
trial_start_window_manager

say "starting Qtractor on $DISPLAY"
LD_PRELOAD=$preload qtractor "$project/quorvane.qtr" >"$work/qtractor.log" 2>&1 &
pids+=($!)
host_pid=$! host_title=Qtractor host_log=$work/qtractor.log


main=$(wait_window 'quorvane\.qtr' 60) || die "Qtractor's main window did not appear (see $work/qtractor.log)"
sleep 3
# Its title bar stays on the screen: openbox places the window's contents, not its frame.
xdotool windowmove --sync "$main" 0 24 || true
xdotool windowsize --sync "$main" 1200 700 || true
sleep 1
jack_lsp >"$work/ports.txt"
grep -q '^Qtractor:Master/out_1$' "$work/ports.txt" || die "Qtractor has no Master outputs in JACK (see $work/ports.txt)"
read -r mx my < <(origin "$main")

# A double-click on the plug-in in the track's list opens its editor in Qtractor's plug-in
# window ("Open plug-in's editor by default").
plugwin=""
for dy in 180 176 184; do # the track list's first plug-in slot, below the bus names
  xdotool mousemove $((mx + 181)) $((my + dy)) click --repeat 2 --delay 80 1
  plugwin=$(wait_window '^Quorvane - ' 5) && break
done
[ -n "$plugwin" ] || die "the plug-in window did not open"
sleep 1
xdotool windowmove --sync "$plugwin" $((mx + 620)) $((my + 150)) || true
sleep 1
best="" area=0
while read -r id w h; do
  [ $((w * h)) -gt $area ] && { best=$id; area=$((w * h)); }
done < <(xwininfo -children -id "$plugwin" | awk '$1 ~ /^0x/ { if (match($0, /[0-9]+x[0-9]+\+/)) { split(substr($0, RSTART, RLENGTH - 1), s, "x"); print $1, s[1], s[2] } }')
[ -n "$best" ] || die "no embedded editor in the plug-in window"
xwininfo -tree -id "$plugwin" >"$work/plugin-window-tree.txt"
grep -q '297x394' "$work/plugin-window-tree.txt" || say "warning: no 297 x 394 window in the plug-in window"
say "editor in window $best of Qtractor's plug-in window $plugwin"

# --- Play: JACK's transport from the start, Qtractor's Master outputs recorded. ---------------
jack_rec -f "$work/played.wav" -d 7 -b 16 Qtractor:Master/out_1 Qtractor:Master/out_2 >"$work/jack_rec.log" 2>&1 &
pids+=($!)
rec_pid=$!
sleep 1
printf 'locate 0\nplay\n' | timeout 10 jack_transport >/dev/null
sleep 1.8 # within the fourth beat, while C5 sounds
xdotool mousemove $((mx + 1100)) $((my + 650)) # the pointer off the editor
import -window root "$work/screen.png"
wait "$rec_pid" || true
printf 'stop\nlocate 0\n' | timeout 10 jack_transport >/dev/null || true
[ -s "$work/played.wav" ] || die "nothing was recorded (see $work/jack_rec.log)"

# What was heard: the loudness and rough pitch of each beat, from the first sound on.
sox "$work/played.wav" "$work/heard.wav" remix 1 silence 1 0.01 0.5%
heard=""
for beat in 0 1 2 3 4 5 6 7; do
  read -r rms hz < <(sox "$work/heard.wav" -n trim "$(awk -v b=$beat 'BEGIN { print b * 0.5 + 0.1 }')" 0.3 stat 2>&1 |
    awk '/^RMS +amplitude/ {r = $3} /^Rough +frequency/ {f = $3} END {print r, f}')
  heard+=" ${hz} Hz (rms $rms);"
done
peak=$(sox "$work/played.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
say "heard, beat by beat (C4 E4 G4 C5 G4 E4 C4 C3 were sent):$heard peak $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || die "the clip played silence"

# The picture: Qtractor's main window with the track and its clip, the plug-in window over it.
mkdir -p "$(dirname "$out")"
/usr/bin/convert "$work/screen.png" -crop "1200x$((my + 700))+0+0" +repage "$out"
say "wrote $out"
