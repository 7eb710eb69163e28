#!/usr/bin/env bash
# The release as users get it, made from the three builds of the test command (build/linux,
# build/win32, build/win64) by the same packaging step as scripts/release.sh:
# - packaged twice, the artefacts are the same bytes, and SHA256SUMS matches them;
# - the Debian package passes lintian, names the libraries its binaries link, and unpacked into a
#   folder of its own (never onto this machine) holds every format where Linux hosts look, whose
#   renders are the build's; the Linux archive likewise, with its text of where each goes;
# - the Windows installer, run silently twice in fresh Wine prefixes of 64-bit and of 32-bit
#   Windows, puts the files in the standard folders (on 32-bit Windows the 32-bit ones alone), the
#   installed quorvane-host.exe renders through the installed VST 3 and CLAP the samples the Linux
#   build renders, and its uninstaller leaves the folders as they were;
# - a packaging step that fails says which in one line and leaves no artefact, and release.sh
#   refuses a tree with uncommitted changes before building anything.
# Needs Wine; run it where the Wine tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$root/build/linux

work=$(mktemp -d "$root/build/release-tests.XXXXXX")
prefixes=()
cleanup() {
  for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR
fail() {
  echo "release test FAILED: $*" >&2
  exit 1
}
same_list() {  # same_list WHAT EXPECTED_FILE ACTUAL_FILE
  diff -u "$2" "$3" >&2 || fail "$1"
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
midi=$root/examples/demo-phrase.mid
"$linux/quorvane-host" "$linux/Quorvane.so" "$midi" "$work/reference.wav" --quiet >/dev/null

echo "== release: packaging, twice"
bash scripts/package.sh "$work/dist" build/linux build/win32 build/win64 >/dev/null
bash scripts/package.sh "$work/again" build/linux build/win32 build/win64 >/dev/null
for artefact in "$work"/dist/*; do
  cmp -s "$artefact" "$work/again/$(basename "$artefact")" || fail "$(basename "$artefact") differs between two runs"
done
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the artefacts"
dist=$work/dist
deb=$dist/quorvane_${version}_amd64.deb
setup=$dist/Quorvane-$version-windows-setup.exe

echo "== release: the Debian package"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian"; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libx11-6 libjack-jackd2-0; do
  [[ $depends == *"$library "* ]] || fail "the package does not depend on $library: $depends"
done
packaged=$work/packaged
dpkg-deb -x "$deb" "$packaged"
(cd "$packaged" && find . -type f | sort) >"$work/deb-files"
cat >"$work/deb-expected" <<EOF
./usr/bin/quorvane
./usr/bin/quorvane-host
./usr/lib/clap/Quorvane.clap
./usr/lib/lv2/Quorvane.lv2/manifest.ttl
./usr/lib/lv2/Quorvane.lv2/presets.ttl
./usr/lib/lv2/Quorvane.lv2/quorvane.ttl
./usr/lib/lv2/Quorvane.lv2/quorvane_dsp.so
./usr/lib/lv2/Quorvane.lv2/quorvane_ui.so
./usr/lib/lv2/Quorvane.lv2/quorvane_ui.ttl
./usr/lib/vst/Quorvane.so
./usr/lib/vst3/Quorvane.vst3/Contents/Resources/moduleinfo.json
./usr/lib/vst3/Quorvane.vst3/Contents/x86_64-linux/Quorvane.so
./usr/share/applications/quorvane.desktop
./usr/share/doc/quorvane/README.md.gz
./usr/share/doc/quorvane/changelog.gz
./usr/share/doc/quorvane/copyright
./usr/share/icons/hicolor/256x256/apps/quorvane.png
./usr/share/man/man1/quorvane-host.1.gz
./usr/share/man/man1/quorvane.1.gz
EOF
same_list "the package's files" "$work/deb-expected" "$work/deb-files"
[ "$("$packaged/usr/bin/quorvane-host" --version)" = "quorvane-host $version" ] || fail "quorvane-host --version"
[ "$("$packaged/usr/bin/quorvane" --version)" = "quorvane $version" ] || fail "quorvane --version"
zcat "$packaged/usr/share/man/man1/quorvane.1.gz" | grep -q "Quorvane $version" || fail "the manual page's version"
for plugin in vst/Quorvane.so clap/Quorvane.clap vst3/Quorvane.vst3 lv2/Quorvane.lv2; do
  "$packaged/usr/bin/quorvane-host" "$packaged/usr/lib/$plugin" "$midi" "$work/deb.wav" --quiet >/dev/null
  cmp -s "$work/reference.wav" "$work/deb.wav" || fail "the packaged $plugin renders other samples than the build"
done

echo "== release: the Linux archive"
mkdir "$work/unpacked"
tar -xzf "$dist/quorvane-$version-linux-x86_64.tar.gz" -C "$work/unpacked"
unpacked=$work/unpacked/quorvane-$version-linux-x86_64
for folder in "~/.clap/" "~/.vst3/" "~/.lv2/" "~/.vst/"; do
  grep -qF "$folder" "$unpacked/WHERE-EACH-GOES.txt" || fail "the archive's text does not name $folder"
done
"$unpacked/quorvane-host" "$unpacked/Quorvane.vst3" "$midi" "$work/tar.wav" --quiet >/dev/null
cmp -s "$work/reference.wav" "$work/tar.wav" || fail "the archive's VST 3 renders other samples than the build"

echo "== release: the Windows archive"
unzip -Z1 "$dist/Quorvane-$version-windows.zip" | sort >"$work/zip-files"
sed "s/^/Quorvane-$version-windows\//" >"$work/zip-expected" <<'EOF'
CLAP/32-bit/Quorvane.clap
CLAP/64-bit/Quorvane.clap
Host/32-bit/quorvane-host.exe
Host/64-bit/quorvane-host.exe
README.md
VST2/32-bit/Quorvane.dll
VST2/64-bit/Quorvane.dll
VST3/Quorvane.vst3/Contents/Resources/moduleinfo.json
VST3/Quorvane.vst3/Contents/x86-win/Quorvane.vst3
VST3/Quorvane.vst3/Contents/x86_64-win/Quorvane.vst3
WHERE-EACH-GOES.txt
EOF
same_list "the Windows archive's files" "$work/zip-expected" "$work/zip-files"

# The installer in a fresh prefix: ARCH is win64 or win32, EXPECTED what it adds to the program
# folders.
installer_trial() {
  local arch=$1 expected=$2
  local prefix=$work/wine-$arch
  prefixes+=("$prefix")
  export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  wineserver -w
  local drive=$prefix/drive_c
  folders() { (cd "$drive" && find "Program Files"* | sort); }
  folders >"$work/$arch-before"

  # Installed twice: the second run replaces the first in place.
  wine "$setup" /S || fail "$arch: the installer failed"
  wine "$setup" /S || fail "$arch: installing again failed"
  wineserver -w
  folders >"$work/$arch-installed"
  comm -13 "$work/$arch-before" "$work/$arch-installed" >"$work/$arch-added"
  same_list "$arch: what the installer added" "$expected" "$work/$arch-added"
  grep -q '"DisplayVersion"="'"$version"'"' "$prefix/system.reg" || fail "$arch: no uninstaller in the list of programs"

  cp "$midi" "$drive/phrase.mid"
  local host='C:\Program Files\Quorvane\quorvane-host.exe'
  [ "$(wine "$host" --version | tr -d '\r')" = "quorvane-host $version" ] || fail "$arch: quorvane-host.exe --version"
  local plugin
  for plugin in 'C:\Program Files\Common Files\VST3\Quorvane.vst3' 'C:\Program Files\Common Files\CLAP\Quorvane.clap'; do
    rm -f "$drive/render.wav"
    wine "$host" "$plugin" 'C:\phrase.mid' 'C:\render.wav' --quiet >/dev/null || fail "$arch: rendering through $plugin"
    cmp -s "$work/reference.wav" "$drive/render.wav" || fail "$arch: $plugin renders other samples than the Linux build"
  done
  rm -f "$drive/render.wav" "$drive/phrase.mid"

  wine 'C:\Program Files\Quorvane\uninstall.exe' /S || fail "$arch: the uninstaller failed"
  wineserver -w  # the uninstaller runs on from a copy of itself
  folders >"$work/$arch-after"
  same_list "$arch: the folders after uninstalling" "$work/$arch-before" "$work/$arch-after"
  ! grep -q 'Uninstall\\\\Quorvane\]' "$prefix/system.reg" || fail "$arch: the uninstaller left its registry key"
  wineserver -k 2>/dev/null || true
}

echo "== release: the Windows installer on 64-bit Windows"
cat >"$work/win64-expected" <<'EOF'
Program Files (x86)/Common Files/CLAP
Program Files (x86)/Common Files/CLAP/Quorvane.clap
Program Files (x86)/VstPlugins
Program Files (x86)/VstPlugins/Quorvane.dll
Program Files/Common Files/CLAP
Program Files/Common Files/CLAP/Quorvane.clap
Program Files/Common Files/VST3
Program Files/Common Files/VST3/Quorvane.vst3
Program Files/Common Files/VST3/Quorvane.vst3/Contents
Program Files/Common Files/VST3/Quorvane.vst3/Contents/Resources
Program Files/Common Files/VST3/Quorvane.vst3/Contents/Resources/moduleinfo.json
Program Files/Common Files/VST3/Quorvane.vst3/Contents/x86-win
Program Files/Common Files/VST3/Quorvane.vst3/Contents/x86-win/Quorvane.vst3
Program Files/Common Files/VST3/Quorvane.vst3/Contents/x86_64-win
Program Files/Common Files/VST3/Quorvane.vst3/Contents/x86_64-win/Quorvane.vst3
Program Files/Quorvane
Program Files/Quorvane/README.md
Program Files/Quorvane/quorvane-host.exe
Program Files/Quorvane/uninstall.exe
Program Files/VstPlugins
Program Files/VstPlugins/Quorvane.dll
EOF
installer_trial win64 "$work/win64-expected"

echo "== release: the Windows installer on 32-bit Windows (the 32-bit files alone)"
grep -v -e '(x86)' -e 'x86_64-win' "$work/win64-expected" >"$work/win32-expected"
installer_trial win32 "$work/win32-expected"

echo "== release: faults"
# A packaging step that fails names itself in one line and leaves no artefact behind.
mkdir "$work/broken"
cp build/win32/CMakeCache.txt "$work/broken/"
if bash scripts/package.sh "$work/faulty" build/linux "$work/broken" build/win64 >/dev/null 2>"$work/faulty.log"; then
  fail "packaging from a build without its files succeeded"
fi
tail -n 1 "$work/faulty.log" | grep -q "^package: the step '.*' failed$" || fail "no line naming the failed step"
leftovers=$(cd "$work/faulty" && find . -mindepth 1 ! -name '*.tar.gz' ! -name '*.deb' | head -1)
[ -z "$leftovers" ] || fail "a failed packaging left $leftovers"
# A tree with changes that are not committed is no release: refused before anything is built.
git clone -q --no-hardlinks "$root" "$work/clone"
echo >>"$work/clone/README.md"
if bash "$work/clone/scripts/release.sh" >/dev/null 2>"$work/dirty.log"; then fail "a release from a changed tree"; fi
grep -q "uncommitted" "$work/dirty.log" || fail "the refusal of a changed tree does not say why"
[ ! -e "$work/clone/dist" ] || fail "the refused release wrote dist/"
echo "== release: all passed"
