#!/usr/bin/env bash
# Makes the release's artefacts from three finished builds, with `cmake --install` of each format's
# component, and writes them into OUT:
#   Quorvane-<v>-windows-setup.exe  Quorvane-<v>-windows.zip
#   quorvane_<v>_amd64.deb          quorvane-<v>-linux-x86_64.tar.gz          SHA256SUMS
#
#   bash scripts/package.sh OUT LINUX_BUILD WIN32_BUILD WIN64_BUILD
#
# The same builds give the same bytes: every time stamp is SOURCE_DATE_EPOCH (the last commit's
# time unless it is set), every archive lists its files in one order and records no owner, and
# compressors are told to store no name or time. A step that fails stops the script with one line
# naming it; artefacts are written under a temporary name and renamed only once complete, so OUT
# never holds half of one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ $# -ne 4 ]; then
  echo "usage: bash scripts/package.sh OUT LINUX_BUILD WIN32_BUILD WIN64_BUILD" >&2
  exit 2
fi
out=$1
linux=$(realpath "$2")
win32=$(realpath "$3")
win64=$(realpath "$4")

step="starting"
work=""
finish() {
  local status=$?
  [ -n "$work" ] && rm -rf "$work"
  if [ $status -ne 0 ]; then
    rm -f "$out"/*.partial
    echo "package: the step '$step' failed" >&2
  fi
  exit $status
}
trap finish EXIT
# Each step's own output goes to a log, shown only when the step fails.
quietly() {
  local log="$work/step.log"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    return 1
  fi
}

step="reading the version"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
[ -n "$version" ]
for build in "$win32" "$win64"; do
  [ "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" = "$version" ]
done
identity() { sed -n "s/.*k$1 = \"\\([^\"]*\\)\".*/\\1/p" core/identity.h; }
vendor=$(identity Vendor)
url=$(identity VendorUrl)
email=$(identity VendorEmail)
email=${email#mailto:}
[ -n "$vendor" ] && [ -n "$url" ] && [ -n "$email" ]
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C

mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d "$out/.package.XXXXXX")
umask 022

# Every file and folder: readable by all, programs executable, one time stamp.
normalize() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  find "$1" -type f \( -path '*/bin/*' -o -path '*-linux-x86_64/quorvane*' -o -name '*.exe' \) \
       ! -name '*.1' -exec chmod 0755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
install_components() {
  local build=$1 prefix=$2 destdir=$3
  shift 3
  for component in "$@"; do
    DESTDIR=$destdir quietly cmake --install "$build" --prefix "$prefix" --strip --component "$component"
  done
}
subst() {
  sed -e "s|@VERSION@|$version|g" -e "s|@URL@|$url|g" "$1"
}

# -- Linux -----------------------------------------------------------------------------------------
step="installing the Linux build's components"
deb="$work/deb"
install_components "$linux" /usr "$deb" vst2 clap vst3 lv2 host standalone docs
for file in usr/lib/vst/Quorvane.so usr/lib/clap/Quorvane.clap usr/lib/vst3/Quorvane.vst3/Contents/x86_64-linux/Quorvane.so \
            usr/lib/lv2/Quorvane.lv2/manifest.ttl usr/bin/quorvane usr/bin/quorvane-host; do
  [ -f "$deb/$file" ] || { echo "$file was not installed" >&2; false; }
done

step="making the Linux archive"
name="quorvane-$version-linux-x86_64"
tree="$work/tar/$name"
mkdir -p "$tree"
cp -r "$deb"/usr/lib/vst/Quorvane.so "$deb"/usr/lib/clap/Quorvane.clap "$deb"/usr/lib/vst3/Quorvane.vst3 \
      "$deb"/usr/lib/lv2/Quorvane.lv2 "$deb"/usr/bin/quorvane "$deb"/usr/bin/quorvane-host \
      "$deb"/usr/share/man/man1/quorvane.1 "$deb"/usr/share/man/man1/quorvane-host.1 "$deb"/usr/share/doc/quorvane/README.md "$tree"/
subst packaging/linux/WHERE-EACH-GOES.txt >"$tree/WHERE-EACH-GOES.txt"
normalize "$work/tar"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$work/tar" -cf - "$name" | gzip -9 -n >"$out/$name.tar.gz.partial"
mv "$out/$name.tar.gz.partial" "$out/$name.tar.gz"

step="making the Debian package"
doc="$deb/usr/share/doc/quorvane"
gzip -9 -n "$deb"/usr/share/man/man1/*.1 "$doc/README.md"
cp packaging/linux/copyright "$doc/copyright"
gzip -9 -n -c packaging/linux/changelog >"$doc/changelog.gz"
# The dependencies are what the binaries link, as dpkg-shlibdeps finds them.
mkdir -p "$work/shlibs/debian"
printf 'Source: quorvane\n\nPackage: quorvane\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
mapfile -t binaries < <(cd "$deb" && find usr -type f \( -name '*.so' -o -name '*.clap' -o -path 'usr/bin/*' \) | sort)
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O --warnings=0 "${binaries[@]/#/$deb/}" 2>"$work/shlibdeps.log" |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ]
mkdir -p "$deb/DEBIAN"
control=$(subst packaging/linux/control.in)
control=${control//@DEPENDS@/$depends}
control=${control//@VENDOR@/$vendor}
control=${control//@EMAIL@/$email}
control=${control//@SIZE@/$(du -sk --exclude=DEBIAN "$deb" | cut -f1)}
printf '%s\n' "$control" >"$deb/DEBIAN/control"
(cd "$deb" && find usr -type f | sort | xargs md5sum) >"$deb/DEBIAN/md5sums"
normalize "$deb"
quietly dpkg-deb --root-owner-group -Zxz --build "$deb" "$out/quorvane_${version}_amd64.deb.partial"
mv "$out/quorvane_${version}_amd64.deb.partial" "$out/quorvane_${version}_amd64.deb"

# -- Windows ---------------------------------------------------------------------------------------
step="installing the Windows builds' components"
stage="$work/windows"
install_components "$win32" / "$stage/win32" vst2 clap vst3 host docs
install_components "$win64" / "$stage/win64" vst2 clap vst3 host docs
for width in win32 win64; do
  for file in VST2/Quorvane.dll CLAP/Quorvane.clap VST3/Quorvane.vst3/Contents/Resources/moduleinfo.json quorvane-host.exe; do
    [ -f "$stage/$width/$file" ] || { echo "$width: $file was not installed" >&2; false; }
  done
done
cmp -s "$stage/win32/VST3/Quorvane.vst3/Contents/Resources/moduleinfo.json" \
       "$stage/win64/VST3/Quorvane.vst3/Contents/Resources/moduleinfo.json"
normalize "$stage"

step="making the Windows archive"
name="Quorvane-$version-windows"
tree="$work/zip/$name"
mkdir -p "$tree/VST3" "$tree/CLAP/64-bit" "$tree/CLAP/32-bit" "$tree/VST2/64-bit" "$tree/VST2/32-bit" \
         "$tree/Host/64-bit" "$tree/Host/32-bit"
cp -r "$stage/win64/VST3/Quorvane.vst3" "$tree/VST3/"
cp -r "$stage/win32/VST3/Quorvane.vst3/Contents/x86-win" "$tree/VST3/Quorvane.vst3/Contents/"
for width in 64 32; do
  cp "$stage/win$width/CLAP/Quorvane.clap" "$tree/CLAP/$width-bit/"
  cp "$stage/win$width/VST2/Quorvane.dll" "$tree/VST2/$width-bit/"
  cp "$stage/win$width/quorvane-host.exe" "$tree/Host/$width-bit/"
done
cp "$stage/win64/README.md" "$tree/"
subst packaging/windows/WHERE-EACH-GOES.txt | sed 's/$/\r/' >"$tree/WHERE-EACH-GOES.txt"
normalize "$work/zip"
(cd "$work/zip" && find "$name" | sort | quietly zip -X -D -9 -q "$out/$name.zip.partial" -@)
mv "$out/$name.zip.partial" "$out/$name.zip"

step="making the Windows installer"
setup="Quorvane-$version-windows-setup.exe"
size=$(du -sk "$stage" | cut -f1)
quietly makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVENDOR="$vendor" -DURL="$url" -DSIZE_KB="$size" \
    -DSTAGE="$stage" -DOUTFILE="$out/$setup.partial" packaging/windows/quorvane.nsi
mv "$out/$setup.partial" "$out/$setup"

step="writing SHA256SUMS"
(cd "$out" && sha256sum "$setup" "Quorvane-$version-windows.zip" "quorvane_${version}_amd64.deb" \
   "quorvane-$version-linux-x86_64.tar.gz" >SHA256SUMS.partial && mv SHA256SUMS.partial SHA256SUMS)
step="done"
echo "package: $out holds Quorvane $version"
