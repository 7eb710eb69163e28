#!/usr/bin/env bash
# Plays the 32-bit Quorvane.dll in LMMS under Wine, as a Debian 12 user would: the release's
# Windows installer run silently in a fresh Wine prefix, and LMMS's VeSTige instrument loading
# the DLL that it put into C:\Program Files (x86)\VstPlugins. LMMS renders a project of two notes
# (MIDI 57 and 69) from the command line, whose pitch and level are measured; then LMMS runs with
# its window and the plug-in's editor open, and a screenshot of the screen is written.
#
#   bash scripts/lmms-trial.sh [OUT.png]   (default docs/lmms.png)
#
# Debian 12's LMMS has VeSTige only as a 32-bit program: VeSTige, the libraries beneath it and
# the helper RemoteVstPlugin, a Wine program that loads the DLL, are in lmms-vst-server, which is
# built for i386 alone, and the 64-bit lmms cannot load its libraries ("wrong ELF class"). So the
# trial runs lmms:i386. Installed, that package would replace the machine's 64-bit lmms, so it is
# unpacked into the work folder instead, with lmms-vst-server's files beside its other plug-ins;
# the i386 libraries it links are installed beside the 64-bit ones.
#
# A manual tool, not a test. Everything runs in a throw-away home folder and Wine prefix, on a
# virtual display, with LMMS's dummy audio device. LMMS_KEEP=1 keeps the folder and the logs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-docs/lmms.png}
case $out in /*) ;; *) out=$root/$out ;; esac

trial_name=lmms-trial trial_keep=LMMS_KEEP trial_failure_picture=1
source scripts/trial-common.sh

# --- What it needs: the release's build packages, Wine, LMMS's bridge, and X tools. ------------
bash scripts/install-deps.sh
# The libraries lmms:i386 links, as its Depends name them (lmms-common and stk are the 64-bit
# lmms's, which are the same files for every architecture).
i386_libraries=$(apt-cache show lmms:i386 | sed -n 's/^Depends: //p' | head -n1 | tr ',' '\n' |
  sed 's/(.*)//; s/|.*//; s/ //g' | grep -v -x -e lmms-common -e stk | sed 's/$/:i386/')
# shellcheck disable=SC2086
trial_need_packages lmms lmms-vst-server:i386 $i386_libraries xvfb openbox xdotool x11-utils imagemagick sox

for preset in linux win32 win64; do
  cmake --preset $preset >/dev/null
  cmake --build --preset $preset >/dev/null
done

trial_work_folder
# The prefix's wineserver and whatever runs under it go before the folder does.
trap 'WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true; trial_cleanup' EXIT
export HOME=$work/home
mkdir -p "$HOME/lmms"

# --- The 32-bit LMMS, unpacked: it finds its plug-ins beside its binary, its data under ../share.
(cd "$work" && apt-get download -q lmms:i386) >"$work/download.log" 2>&1 ||
  die "apt-get download lmms:i386 failed (see $work/download.log)"
lmms_root=$work/lmms-i386
dpkg-deb -x "$work"/lmms_*_i386.deb "$lmms_root"
ln -s /usr/share/lmms "$lmms_root/usr/share/lmms"
for file in /usr/lib/i386-linux-gnu/lmms/*; do
  ln -s "$file" "$lmms_root/usr/lib/i386-linux-gnu/lmms/"
done
lmms=$lmms_root/usr/bin/lmms
as_root=()
[ "$(id -u)" -ne 0 ] || as_root=(--allowroot)

# A configured LMMS, so that no first-run dialog stands in the way: the dummy audio device, and
# the editor embedded in LMMS's own window (the setup dialog's default).
cat >"$HOME/.lmmsrc.xml" <<EOF
<?xml version="1.0"?>
<!DOCTYPE lmms-config-file>
<lmms version="1.2.2">
  <app configured="1" nomsgaftersetup="1" openlastproject="0" language="en"/>
  <mixer audiodev="Dummy (no sound output)" mididev="Dummy (no MIDI support)" framesperaudiobuffer="256" hqaudio="0"/>
  <paths workingdir="$HOME/lmms/" vstdir="$HOME/lmms/" laddir="$HOME/lmms/" artwork="data:/themes/default/"/>
  <ui vstembedmethod="xembed" enableautosave="0" syncvstplugins="1"/>
</lmms>
EOF

# --- The release's installer, run silently in a fresh prefix of 64-bit Windows. ---------------
bash scripts/package.sh "$work/dist" build/linux build/win32 build/win64 >"$work/package.log" 2>&1 ||
  die "packaging failed (see $work/package.log)"
export WINEPREFIX=$work/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wineserver -w
wine "$work"/dist/Quorvane-*-windows-setup.exe /S || die "the installer failed"
wineserver -w
dll="$WINEPREFIX/drive_c/Program Files (x86)/VstPlugins/Quorvane.dll"
[ -f "$dll" ] || die "the installer put no 32-bit Quorvane.dll into Program Files (x86)\\VstPlugins"

trial_start_display 1600x1000x24 10
trial_start_window_manager

# --- A project of one VeSTige track: MIDI 57 for the first second, 69 for the third. -----------
# LMMS hands a note's key to the plug-in as its MIDI note number. 192 ticks make a bar of four
# beats, at 120 beats a minute two seconds.
project() { # GUI-VISIBLE
  cat <<EOF
<?xml version="1.0"?>
<!DOCTYPE lmms-project>
<lmms-project version="1.0" creator="LMMS" creatorversion="1.2.2" type="song">
  <head timesig_numerator="4" timesig_denominator="4" bpm="120" mastervol="100" masterpitch="0"/>
  <song>
    <trackcontainer type="song">
      <track type="0" name="Quorvane" muted="0" solo="0">
        <instrumenttrack vol="100" pan="0" pitch="0" pitchrange="1" basenote="57" usemasterpitch="1" fxch="0">
          <instrument name="vestige">
            <vestige plugin="$dll" guivisible="$1"/>
          </instrument>
        </instrumenttrack>
        <pattern type="1" name="two notes" pos="0" steps="32" len="384" muted="0">
          <note key="57" vol="100" pan="0" pos="0" len="96"/>
          <note key="69" vol="100" pan="0" pos="192" len="96"/>
        </pattern>
      </track>
    </trackcontainer>
  </song>
</lmms-project>
EOF
}
project 0 >"$work/render.mmp"
project 1 >"$work/editor.mmp"

# --- Rendered from the command line. -----------------------------------------------------------
# On the virtual display: with no X display at all, LMMS 1.2's render never ends, whichever DLL
# VeSTige loads (LMMS spins, waiting on RemoteVstPlugin).
timeout 120 "$lmms" "${as_root[@]}" --render "$work/render.mmp" -o "$work/lmms.wav" >"$work/render.log" 2>&1 ||
  die "lmms --render failed or hung (see $work/render.log)"
grep -q "unique ID: Quor" "$work/render.log" || die "VeSTige did not load Quorvane.dll (see $work/render.log)"
[ -s "$work/lmms.wav" ] || die "lmms --render wrote no audio"

measure() { # START LENGTH -> "FREQUENCY RMS" of the left channel over that span, in seconds
  sox "$work/lmms.wav" -t dat -c 1 - trim "$1" "$2" remix 1 | awk '
    /^;/ {next}
    {t = $1; x = $2; s += x * x; n++
     if (n > 1 && prev < 0 && x >= 0) {c = t - prev * (t - pt) / (x - prev); if (!k++) first = c; last = c}
     prev = x; pt = t}
    END {printf "%.2f %.4f\n", (k > 1 ? (k - 1) / (last - first) : 0), sqrt(s / n)}'
}
check_note() { # NOTE START EXPECTED-HZ
  local hz rms
  read -r hz rms < <(measure "$2" 0.4)
  say "MIDI $1 from ${2} s: $hz Hz (expected $3), RMS $rms"
  awk -v f="$hz" -v e="$3" -v r="$rms" 'BEGIN { exit !(f > e * 0.995 && f < e * 1.005 && r > 0.05) }' ||
    die "MIDI $1 came out at $hz Hz, RMS $rms"
}
say "rendered $work/lmms.wav: $(soxi -c "$work/lmms.wav") channels, $(soxi -r "$work/lmms.wav") Hz, $(soxi -D "$work/lmms.wav") s"
check_note 57 0.5 220
check_note 69 2.5 440
read -r _ between < <(measure 1.6 0.3)
say "between the notes: RMS $between"
awk -v r="$between" 'BEGIN { exit !(r < 0.005) }' || die "the first note did not end (RMS $between)"

# --- LMMS's window with the plug-in's editor. ------------------------------------------------
"$lmms" "${as_root[@]}" "$work/editor.mmp" >"$work/lmms.log" 2>&1 &
host_pid=$! host_title=LMMS host_log=$work/lmms.log
pids+=("$host_pid")
main=$(wait_window "LMMS 1\\." 60) || die "no LMMS window"
for _ in $(seq 60); do
  grep -q "editor successfully created" "$work/lmms.log" && break
  sleep 0.5
done
grep -q "editor successfully created" "$work/lmms.log" || die "VeSTige opened no editor (see $work/lmms.log)"
xdotool windowsize "$main" 1600 1000
sleep 3
import -window root "$out"
say "wrote $out"
