#!/usr/bin/env bash
# Plays Quorvane inside a real Linux DAW, Debian's Ardour 7, the way a new user would, and takes
# a screenshot: a project with one MIDI track whose instrument is build/linux/Quorvane.so (or,
# with DAW_FORMAT=vst3, the bundle build/linux/Quorvane.vst3 from ~/.vst3; with DAW_FORMAT=lv2,
# the bundle build/linux/Quorvane.lv2 from ~/.lv2), its editor opened in
# Ardour's plug-in window from the mixer, and a drag across the pad.
#
#   bash scripts/daw-screenshot.sh [OUT.png]        (default docs/daw.png, docs/daw-vst3.png, docs/daw-lv2.png)
#
# A manual tool, not a test. Everything runs in a throw-away home folder on a virtual display
# with Ardour's silent "None (Dummy)" audio backend, so it needs no sound card and leaves the
# user's own Ardour settings alone. Environment overrides, to try the same steps with another
# Linux VST 2 instrument (for example /usr/lib/vst/Nekobi-vst.so):
#   DAW_PLUGIN=FILE.so  DAW_DRAG="X0 Y0 X1 Y1" (in the editor's pixels)
#   DAW_SETTLE=SECONDS (how long the press is held before the screenshot; 0.3)
#   DAW_KEEP=1 (keep the home folder and logs)
#   DAW_PRESETS=FILE.png (also a picture of the plug-in window's preset menu opened, which lists
#   the factory presets: the VST 3 program list, the LV2 bundle's presets)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
format=${DAW_FORMAT:-vst2}
case $format in
vst2) out=${1:-docs/daw.png} ;;
vst3) out=${1:-docs/daw-vst3.png} ;;
lv2) out=${1:-docs/daw-lv2.png} ;;
*) printf 'daw-screenshot: DAW_FORMAT is vst2, vst3 or lv2\n' >&2; exit 2 ;;
esac
case $out in /*) ;; *) out=$root/$out ;; esac

trial_name=daw-screenshot trial_keep=DAW_KEEP trial_failure_picture=1
source scripts/trial-common.sh

# --- What it needs: the build's packages, the DAW, a window manager and X tools. ---------------
trial_need_packages ardour xvfb xauth openbox xdotool x11-utils imagemagick

plugin=${DAW_PLUGIN:-}
if [ -z "$plugin" ] && [ "$format" = vst3 ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target Quorvane_vst3
  plugin=$root/build/linux/Quorvane.vst3
elif [ -z "$plugin" ] && [ "$format" = lv2 ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target quorvane_lv2_dsp quorvane_lv2_ui
  plugin=$root/build/linux/Quorvane.lv2
elif [ -z "$plugin" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target Quorvane
  plugin=$root/build/linux/Quorvane.so
fi
[ -e "$plugin" ] || die "no plug-in at $plugin"

# --- A fresh user: own home, the plug-in copied into ~/.vst. ----------------------------------
trial_work_folder
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
unset JACK_DEFAULT_SERVER
mkdir -p "$HOME/.vst" "$HOME/.vst3" "$HOME/.lv2" "$XDG_CONFIG_HOME/ardour7" "$HOME/.local/share"
# A VST 3 bundle goes whole into ~/.vst3, an LV2 bundle into ~/.lv2 (the README's one-line
# install), both of which Ardour searches by default.
folder=$HOME/.vst
[ "$format" = vst3 ] && folder=$HOME/.vst3
[ "$format" = lv2 ] && folder=$HOME/.lv2
cp -r "$plugin" "$folder/"
vst=$folder/$(basename "$plugin")
# Ardour stores a scanned module's modification time in whole seconds and rescans (here: drops)
# a module whose time is later than that, so a copy made within the second must not count as newer.
find "$vst" -exec touch -h -d "@$(($(date +%s) - 2))" {} +

# Ardour's user settings, as its dialogs leave them: Preferences > Plugins > VST > "Linux VST2
# Path" set to ~/.vst (Ardour's default path does not include it), the "None (Dummy)" backend
# (hidden unless Preferences > General > "Hide Dummy backend" is off) chosen in Audio/MIDI Setup
# and started automatically, and the first-run wizard done (the .a7 marker).
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-lxvst" value="$HOME/.vst"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
touch "$XDG_CONFIG_HOME/ardour7/.a7"

if [ "$format" = lv2 ]; then
  # Ardour reads LV2 bundles through lilv when it starts, with no scanner; it lists the plug-in
  # by its name.
  name=${DAW_NAME:-Quorvane}
  type=LV2
else
# Window > Plugin Manager > "Discover new Plugins" runs this same scanner on each new file.
say "scanning $vst"
if [ "$format" = vst3 ]; then
  scanner=ardour-vst3-scanner info=VST3Info type=VST3
else
  scanner=ardour-vst-scanner info=VST2Info type=LXVST
fi
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/$scanner -v -f "$vst" >"$work/scan.log" 2>&1 ||
  die "Ardour's scanner rejected $vst (see $work/scan.log)"
grep -q "$info" "$work/scan.log" || die "Ardour's scanner found no plug-in in $vst"
[ "$format" = vst3 ] || grep -q 'has_editor="1"' "$work/scan.log" || say "warning: Ardour sees no editor in $vst"
# The name Ardour lists it under: the plug-in's (class) name, or its file's name when it gives none.
name=$(sed -n "s/.*<$info [a-z]*id=\"[^\"]*\" name=\"\([^\"]*\)\".*/\1/p" "$work/scan.log" | head -n1)
[ -n "$name" ] || die "no name for $vst in Ardour's scan"
fi
say "Ardour lists it as \"$name\""

# A new project with one MIDI track and the plug-in as its instrument, as Ardour's New dialog and
# Track > Add Track, Bus or VCA... > MIDI Tracks, Instrument: NAME make it, made with Ardour's own
# scripting engine (whose calls for a project are create_session and close_session).
project=$work/daw
cat >"$work/project.lua" <<EOF
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Silence")
local s = create_session("$project", "daw", 48000)
assert(s, "no project")
local pi = ARDOUR.LuaAPI.new_plugin_info("$name", ARDOUR.PluginType.$type)
assert(not pi:isnil(), "Ardour does not list the plug-in $name")
local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, pi, nil, nil, 1,
                                "$name", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "no track")
local track = tracks:front()
assert(not track:nth_plugin(0):isnil(), "the plug-in was not inserted")
-- Ardour connects a new track to the master bus by itself, but not every time when headless.
local out, master = track:output(), s:master_out():input()
for i = 0, master:n_ports():n_audio() - 1 do
  local port = out:audio(i)
  if not port:isnil() and not port:connected_to(master:audio(i):name()) then
    out:connect(port, master:audio(i):name(), nil)
  end
end
s:save_state("", false, false, false, false, false)
close_session()
print("project made")
io.stdout:flush()
EOF
# Now and then headless Ardour aborts while it registers the new track's ports; the project is
# then simply made again.
made=0
for try in 1 2 3; do
  say "making the project (try $try)"
  rm -rf "$project"
  timeout 120 ardour7-lua "$work/project.lua" >"$work/project.log" 2>&1 || true
  grep -q 'project made' "$work/project.log" && { made=1; break; }
done
[ $made = 1 ] || die "could not make the project (see $work/project.log)"

# --- A desktop: Xvfb on a free display, a window manager, Ardour. ------------------------------
trial_start_display 1600x1000x24 20
trial_start_window_manager

say "starting Ardour on $DISPLAY"
ardour -n -a "$project/daw.ardour" >"$work/ardour.log" 2>&1 &
pids+=($!)
host_pid=$! host_title=Ardour host_log=$work/ardour.log

main=$(wait_window '^daw - Ardour' 90) || die "Ardour's main window did not appear (see $work/ardour.log)"
sleep 3
xdotool windowmove --sync "$main" 0 0 || true
xdotool windowsize --sync "$main" 1600 960 || true
sleep 1

# Window > Mixer > Show (the "Mix" button), then a double-click on the plug-in in the track's
# strip opens its editor in Ardour's plug-in window.
xdotool windowactivate --sync "$main" key alt+m
sleep 2
read -r mx my < <(origin "$main")
plugwin=""
for dy in 189 175 203; do # the first processor slot of the first strip, below its name and input
  xdotool mousemove $((mx + 383)) $((my + dy)) click --repeat 2 --delay 80 1
  plugwin=$(wait_window "^$name: " 5) && break
done
[ -n "$plugwin" ] || die "the plug-in window did not open"
sleep 2
xdotool windowmove --sync "$plugwin" $((mx + 460)) $((my + 130)) || true
sleep 2

# The editor is embedded in the plug-in window: find the largest window inside it.
best="" area=0
while read -r id w h; do
  [ $((w * h)) -gt $area ] && { best=$id; area=$((w * h)); }
done < <(xwininfo -children -id "$plugwin" | awk '$1 ~ /^0x/ { if (match($0, /[0-9]+x[0-9]+\+/)) { split(substr($0, RSTART, RLENGTH - 1), s, "x"); print $1, s[1], s[2] } }')
[ -n "$best" ] || die "no embedded editor in the plug-in window"
read -r ex ey < <(origin "$best")
xwininfo -tree -id "$plugwin" >"$work/plugin-window-tree.txt"
say "editor at $ex,$ey in window $best"

# The pad: a press low on the left, a drag up to the right, held while the voice swings.
import -window "$best" "$work/editor-before.png"
read -r dx0 dy0 dx1 dy1 <<<"${DAW_DRAG:-50 260 230 70}"
pad_x0=$((ex + dx0)) pad_y0=$((ey + dy0)) pad_x1=$((ex + dx1)) pad_y1=$((ey + dy1))
xdotool mousemove "$pad_x0" "$pad_y0" mousedown 1
for i in $(seq 1 20); do
  xdotool mousemove $((pad_x0 + (pad_x1 - pad_x0) * i / 20)) $((pad_y0 + (pad_y1 - pad_y0) * i / 20))
  sleep 0.05
done
sleep "${DAW_SETTLE:-0.3}"
import -window root "$work/screen.png"
import -window "$best" "$work/editor-held.png"
xdotool mouseup 1

# The picture: Ardour's mixer window with the track's strip on the left, the plug-in
# window on the right.
read -r px _ < <(origin "$plugwin")
pw=$(xwininfo -id "$plugwin" | awk '/Width:/ {print $NF}')
crop_x=$mx
mkdir -p "$(dirname "$out")"
/usr/bin/convert "$work/screen.png" -crop "$((px + pw + 12 - crop_x))x$((my + 940))+$crop_x+0" +repage "$out"
if cmp -s <(/usr/bin/convert "$work/editor-before.png" rgb:-) <(/usr/bin/convert "$work/editor-held.png" rgb:-); then
  say "warning: the editor looked the same before and during the drag"
fi
say "wrote $out"

# The preset menu of the plug-in window: a click on its preset selector (left of the "+" that
# saves a new one), and the same part of the screen with the menu open.
if [ -n "${DAW_PRESETS:-}" ]; then
  presets_out=$DAW_PRESETS
  case $presets_out in /*) ;; *) presets_out=$root/$presets_out ;; esac
  read -r wx wy < <(origin "$plugwin")
  xdotool mousemove $((wx + 142)) $((wy + 16)) click 1
  sleep 0.5
  # The pointer away from the selector, whose tooltip would cover the menu's first entries.
  xdotool mousemove $((px + pw + 100)) $((wy + 400))
  sleep 1.5
  import -window root "$work/presets.png"
  /usr/bin/convert "$work/presets.png" -crop "$((px + pw + 12 - crop_x))x$((my + 940))+$crop_x+0" +repage "$presets_out"
  say "wrote $presets_out"
  xdotool key Escape
fi
