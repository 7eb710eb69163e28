#!/usr/bin/env bash
# Two trials of Quorvane in Debian's Ardour 7, driven through Ardour's own headless scripting
# engine (ardour7-lua) with its silent "None (Dummy)" audio backend, in a throw-away home folder
# with a virtual display of its own:
#
#   1. VST 3: Ardour's scanner reads Quorvane.vst3 from ~/.vst3; a project with one MIDI track
#      whose instrument it is records note 69 into a MIDI region and is exported; the export
#      must sound at 440 Hz, within 5 cents, once the glide has settled. Then Ardour loads the
#      preset "Endless drone" from the program list, whose knob values it must then read, a knob
#      is turned after it, and the project saved and opened again must have them all.
#   2. LV2: a project with Quorvane.lv2 from ~/.lv2 has a knob moved off its default and records
#      note 69; it is exported, saved and closed, then opened again and exported again. The
#      reopened project must sound the same (pitch within 1 cent, level within 0.1 dB), and the
#      knob values and the plug-in's saved state (the two targets) must be what was saved.
#
#   bash scripts/ardour-trials.sh          (ARDOUR_KEEP=1 keeps the work folder and its logs)
#
# A manual tool, not a test. The note is played as a user plays Ardour's virtual keyboard: its
# port feeds the armed track while the transport records, so the region is Ardour's own take.
set -euo pipefail
cd "$(dirname "$0")/.."

trial_name=ardour-trials trial_keep=ARDOUR_KEEP
source scripts/trial-common.sh

# --- What it needs: the build's packages, the DAW, a virtual display and the measuring tools. ---
trial_need_packages ardour xvfb xauth sox python3
# QUORVANE_TRIAL_INSTALLED=1: the bundles the package installed in /usr/lib/vst3 and /usr/lib/lv2,
# Ardour's own default folders, not the build's.
installed=${QUORVANE_TRIAL_INSTALLED:-0}
if [ "$installed" != 1 ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target Quorvane_vst3 quorvane_lv2_dsp quorvane_lv2_ui
fi

trial_work_folder

# --- A fresh user with the bundles installed where Ardour looks by default. -------------------
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
unset JACK_DEFAULT_SERVER
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$XDG_CONFIG_HOME/ardour7" "$HOME/.local/share"
vst3_bundle=/usr/lib/vst3/Quorvane.vst3
if [ "$installed" != 1 ]; then
  cp -r build/linux/Quorvane.vst3 "$HOME/.vst3/"
  cp -r build/linux/Quorvane.lv2 "$HOME/.lv2/"
  vst3_bundle=$HOME/.vst3/Quorvane.vst3
  # Ardour keeps a scanned module's time in whole seconds and drops one that looks newer.
  find "$HOME/.vst3" "$HOME/.lv2" -exec touch -h -d "@$(($(date +%s) - 2))" {} +
fi
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF
touch "$XDG_CONFIG_HOME/ardour7/.a7"

trial_start_display 1280x800x24 20

# Window > Plugin Manager > "Discover new Plugins" runs this scanner on each new VST 3 bundle.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -v -f "$vst3_bundle" \
  >"$work/scan.log" 2>&1 || die "Ardour's scanner rejected Quorvane.vst3 (see $work/scan.log)"
grep -q VST3Info "$work/scan.log" || die "Ardour's scanner found no plug-in in Quorvane.vst3"

# --- The measurement: pitch from the rising zero crossings, level as RMS, from 1.5 s to 3 s,
# while the recorded note (from about 0.5 s to 3.5 s) holds and its glide has settled. ---------
cat >"$work/measure.py" <<'EOF'
import array, math, subprocess, sys
raw = subprocess.run(["sox", sys.argv[1], "-t", "f32", "-c", "1", "-"], check=True,
                     capture_output=True).stdout
x = array.array("f")
x.frombytes(raw)
rate = int(subprocess.run(["soxi", "-r", sys.argv[1]], check=True, capture_output=True,
                          text=True).stdout)
tail = x[int(float(sys.argv[2]) * rate):int(float(sys.argv[3]) * rate)]
ups = [i + tail[i] / (tail[i] - tail[i + 1])
       for i in range(len(tail) - 1) if tail[i] <= 0 < tail[i + 1]]
hz = (len(ups) - 1) * rate / (ups[-1] - ups[0]) if len(ups) > 2 else 0.0
rms = math.sqrt(sum(v * v for v in tail) / len(tail))
db = 20 * math.log10(rms) if rms > 0 else -999.0
print(f"{hz:.4f} {db:.3f}")
EOF
measure() { python3 "$work/measure.py" "$1" 1.5 3; }

# Lua pieces shared by both trials.
prelude='
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Silence")
local wav_preset = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour'"'"'s export preset: WAV at the project'"'"'s rate
local function knob(proc, label)
  local plug = proc:to_insert():plugin(0)
  for i = 0, plug:parameter_count() - 1 do
    if plug:parameter_label(i) == label then return i end
  end
  error("no parameter " .. label)
end
local function knobs(proc)
  local plug = proc:to_insert():plugin(0)
  for _, l in ipairs({"Pitch overshoot", "Pitch rate", "Loudness decay", "Loudness overshoot", "Loudness rate"}) do
    print(string.format("knob %s %.6f", l, ARDOUR.LuaAPI.get_processor_param(proc, knob(proc, l), true)))
  end
end
local function export(s, folder, name)
  local e = s:simple_export()
  e:set_folder(folder)
  e:set_name(name)
  e:set_range(0, 4 * 48000)
  assert(e:set_preset(wav_preset), "no WAV export preset")
  assert(e:check_outputs(), "nothing to export")
  assert(e:run_export(), "the export failed")
end
'
make_project() { # DIR TYPE KNOB VALUE -> Lua that makes the project, sets KNOB and records note 69
  cat <<EOF
$prelude
local s = create_session("$1", "trial", 48000)
assert(s, "no project")
local pi = ARDOUR.LuaAPI.new_plugin_info("Quorvane", ARDOUR.PluginType.$2)
assert(not pi:isnil(), "Ardour does not list Quorvane")
local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, pi, nil, nil, 1, "Quorvane",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "no track")
local track = tracks:front()
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "the plug-in was not inserted")
local out, master = track:output(), s:master_out():input()
for i = 0, master:n_ports():n_audio() - 1 do
  local port = out:audio(i)
  if not port:isnil() and not port:connected_to(master:audio(i):name()) then
    out:connect(port, master:audio(i):name(), nil)
  end
end
assert(ARDOUR.LuaAPI.set_processor_param(proc, knob(proc, "$3"), $4), "$3 not set")
-- The virtual keyboard's port as the track's only input.
local keys = AudioEngine:get_port_by_name("x-virtual-keyboard")
assert(not keys:isnil(), "no virtual keyboard port")
local input = track:input()
input:disconnect_all(nil)
assert(input:connect(input:midi(0), keys:name(), nil) == 0, "the keyboard is not connected")
local function play(bytes)
  local p = ARDOUR.RawMidiParser()
  for _, b in ipairs(bytes) do
    if p:process_byte(b) then keys:to_asyncmidiport():write(p:midi_buffer(), p:buffer_size(), 0) end
  end
end
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
assert(s:actively_recording(), "Ardour is not recording")
play({0x90, 69, 100})
ARDOUR.LuaAPI.usleep(3000000)
play({0x80, 69, 0})
ARDOUR.LuaAPI.usleep(300000)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1500000)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
local regions = track:playlist():region_list()
assert(regions:size() == 1, "no MIDI region was recorded")
for r in regions:iter() do
  for n in ARDOUR.LuaAPI.note_list(r:to_midiregion():model()):iter() do
    print(string.format("region note %d velocity %d", n:note(), n:velocity()))
  end
end
EOF
}
run_lua() { # SCRIPT LOG PROJECT-DIR-TO-CLEAR -> retried while headless Ardour aborts early
  local try
  for try in 1 2 3; do
    [ -z "$3" ] || rm -rf "$3"
    timeout 180 ardour7-lua "$1" >"$2" 2>&1 || true
    grep -q '^trial done' "$2" && return 0
    say "ardour7-lua stopped early (try $try, see $2)"
  done
  return 1
}
within() { python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1])) <= float(sys.argv[2]) else 1)" "$1" "$2"; }
cents() { python3 -c "import math, sys; print(f'{1200 * math.log2(float(sys.argv[1]) / float(sys.argv[2])):+.3f}')" "$1" "$2"; }
failed=0

# --- Trial 1: VST 3 renders note 69 at 440 Hz, and loads a preset that the saved project keeps. ---
{
  make_project "$work/vst3" VST3 "Loudness decay" 0.5
  echo "export(s, \"$work/out\", \"vst3\")"
  # One of the program list's presets, chosen by its name as in Ardour's preset menu.
  cat <<'EOF'
local plug = proc:to_insert():plugin(0)
local chosen = plug:preset_by_label("Endless drone")
assert(chosen, "Ardour lists no preset Endless drone")
assert(plug:load_preset(chosen), "the preset did not load")
ARDOUR.LuaAPI.usleep(500000)
knobs(proc)
-- A knob turned after the preset, which the saved project must keep.
assert(ARDOUR.LuaAPI.set_processor_param(proc, knob(proc, "Loudness decay"), 0.7), "Loudness decay not set")
ARDOUR.LuaAPI.usleep(500000)
EOF
  echo 's:save_state("", false, false, false, false, false)'
  echo 'print("trial done") io.stdout:flush()'
} >"$work/vst3.lua"
run_lua "$work/vst3.lua" "$work/vst3.log" "$work/vst3" || die "the VST 3 project did not export (see $work/vst3.log)"
grep -q '^region note 69 velocity 100' "$work/vst3.log" || die "the region does not hold note 69"
read -r hz db < <(measure "$work/out/vst3.wav")
c=$(cents "$hz" 440)
say "VST 3: note 69 exported from Ardour sounds at $hz Hz ($c cents), level $db dBFS"
say "VST 3: the knobs after Ardour loaded the preset \"Endless drone\": $(grep '^knob ' "$work/vst3.log" | tr '\n' ' ')"
grep -q '^knob Loudness decay 0.000000' "$work/vst3.log" && grep -q '^knob Pitch rate 0.300000' "$work/vst3.log" ||
  { say "VST 3: the preset did not set the knobs"; failed=1; }
# Opened again, the project has the preset's knobs and the one turned after it.
cat >"$work/vst3-open.lua" <<EOF
$prelude
local s = load_session("$work/vst3", "trial")
assert(s, "the project did not open")
local proc = s:route_by_name("Quorvane"):to_track():nth_plugin(0)
assert(not proc:isnil(), "the reopened track has no plug-in")
ARDOUR.LuaAPI.usleep(500000)
knobs(proc)
print("trial done") io.stdout:flush()
close_session()
EOF
run_lua "$work/vst3-open.lua" "$work/vst3-open.log" "" || die "the saved VST 3 project did not open (see $work/vst3-open.log)"
say "VST 3: the knobs reopened: $(grep '^knob ' "$work/vst3-open.log" | tr '\n' ' ')"
grep -q '^knob Loudness decay 0.700000' "$work/vst3-open.log" && grep -q '^knob Pitch rate 0.300000' "$work/vst3-open.log" ||
  { say "VST 3: the reopened project lost its knobs"; failed=1; }
if within "$c" 5 && python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > -40 else 1)" "$db"; then
  say "VST 3 trial: passed"
else
  say "VST 3 trial: FAILED"; failed=1
fi

# --- Trial 2: an LV2 project, saved and opened again, sounds the same. ---------------------------
{
  make_project "$work/lv2" LV2 "Pitch overshoot" 0.8
  echo "export(s, \"$work/out\", \"lv2-saved\")"
  echo 'knobs(proc)'
  echo 's:save_state("", false, false, false, false, false)'
  echo 'print("trial done") io.stdout:flush()'
  echo 'close_session()'
} >"$work/lv2-save.lua"
run_lua "$work/lv2-save.lua" "$work/lv2-save.log" "$work/lv2" || die "the LV2 project was not made (see $work/lv2-save.log)"
grep -q '^region note 69 velocity 100' "$work/lv2-save.log" || die "the region does not hold note 69"
# The plug-in's state as the project file names it (Ardour keeps older state folders beside it).
state_of() { # PROJECT-FILE -> the state.ttl it refers to
  local dir
  dir=$(grep -o '<lv2 [^>]*state-dir="[^"]*"' "$1" | sed 's/.*state-dir="\([^"]*\)"/\1/' | head -n1)
  [ -n "$dir" ] && find "$work/lv2/plugins" -path "*/$dir/state.ttl" | head -n1
}
saved_state=$(state_of "$work/lv2/trial.ardour") || true
[ -n "$saved_state" ] || die "the saved project holds no plug-in state"
cp "$saved_state" "$work/state-saved.ttl"
cp -r "$work/lv2" "$work/lv2-as-saved"
cat >"$work/lv2-open.lua" <<EOF
$prelude
local s = load_session("$work/lv2", "trial")
assert(s, "the project did not open")
local proc = s:route_by_name("Quorvane"):to_track():nth_plugin(0)
assert(not proc:isnil(), "the reopened track has no plug-in")
ARDOUR.LuaAPI.usleep(500000)
export(s, "$work/out", "lv2-reopened")
knobs(proc)
s:save_state("reopened", false, false, false, false, false)
print("trial done") io.stdout:flush()
close_session()
EOF
# A retry must start from the project as it was saved.
reopened=0
for try in 1 2 3; do
  rm -rf "$work/lv2" && cp -r "$work/lv2-as-saved" "$work/lv2"
  run_lua "$work/lv2-open.lua" "$work/lv2-open.log" "" && { reopened=1; break; }
done
[ $reopened = 1 ] || die "the saved LV2 project did not open and export (see $work/lv2-open.log)"
targets() { grep -o 'state#[a-zA-Z]*> "[^"]*"' "$1" | sed 's/state#//; s/> "/=/; s/"$//' | sort | tr '\n' ' '; }
reopened_state=$(state_of "$work/lv2/reopened.ardour") || true
[ -n "$reopened_state" ] || die "the reopened project saved no plug-in state"
knobs_saved=$(grep '^knob' "$work/lv2-save.log" | tr '\n' ' ')
knobs_reopened=$(grep '^knob' "$work/lv2-open.log" | tr '\n' ' ')
say "knobs as saved:    $knobs_saved"
say "knobs as reopened: $knobs_reopened"
say "state as saved:    $(targets "$work/state-saved.ttl")"
say "state as reopened: $(targets "$reopened_state")"
read -r hz1 db1 < <(measure "$work/out/lv2-saved.wav")
read -r hz2 db2 < <(measure "$work/out/lv2-reopened.wav")
say "LV2 before saving: $hz1 Hz ($(cents "$hz1" 440) cents from 440), $db1 dBFS"
say "LV2 reopened:      $hz2 Hz ($(cents "$hz2" "$hz1") cents from before), $db2 dBFS"
say "largest difference between the two exports: $(python3 - "$work/out/lv2-saved.wav" "$work/out/lv2-reopened.wav" <<'EOF'
import array, subprocess, sys
def samples(path):
    x = array.array("f")
    x.frombytes(subprocess.run(["sox", path, "-t", "f32", "-"], check=True, capture_output=True).stdout)
    return x
a, b = samples(sys.argv[1]), samples(sys.argv[2])
print(f"{max((abs(p - q) for p, q in zip(a, b)), default=0.0):.3g} (lengths {len(a)}, {len(b)})")
EOF
)"
ok=1
[ "$knobs_saved" = "$knobs_reopened" ] && grep -q 'Pitch overshoot 0.8' <<<"$knobs_reopened" || ok=0
[ "$(targets "$work/state-saved.ttl")" = "$(targets "$reopened_state")" ] || ok=0
[ -n "$(targets "$reopened_state")" ] || ok=0
within "$(cents "$hz2" "$hz1")" 1 || ok=0
within "$(python3 -c "import sys; print(float(sys.argv[1]) - float(sys.argv[2]))" "$db2" "$db1")" 0.1 || ok=0
if [ $ok = 1 ]; then say "LV2 trial: passed"; else say "LV2 trial: FAILED"; failed=1; fi
exit $failed
