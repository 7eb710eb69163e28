#!/usr/bin/env bash
# The Debian package as a user installs it, on this machine's own system:
#   1. dpkg installs dist/quorvane_<version>_amd64.deb, and installs it again over itself;
#   2. the programs report the version, and the manual pages and the desktop entry are in place;
#   3. Ardour finds the VST 3 and the LV2 in its default folders (scripts/ardour-trials.sh with
#      the installed bundles: it plays them and exports their sound), jalv finds the LV2 by its
#      URI and plays it (scripts/jalv-trial.sh likewise), and Qtractor's scanner reads the
#      installed CLAP from /usr/lib/clap, one of its default CLAP folders;
#   4. dpkg purges the package, and every one of its files is gone.
#
#   sudo bash scripts/package-trials.sh [PACKAGE.deb]     (default: the one in dist/)
#
# A manual trial, not a test: it changes the system (as root), so it refuses to run where a
# quorvane package is installed already, and purges what it installed even when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deb=${1:-$(ls dist/quorvane_*_amd64.deb 2>/dev/null | head -1)}
[ -f "$deb" ] || { echo "package-trials: no package (run scripts/release.sh first)" >&2; exit 1; }
deb=$(realpath "$deb")
[ "$(id -u)" -eq 0 ] || { echo "package-trials: run it as root: it installs the package" >&2; exit 1; }
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q "installed"; then
  echo "package-trials: a quorvane package is installed already; this trial installs and purges its own" >&2
  exit 1
fi
say() { printf 'package-trials: %s\n' "$*"; }
die() {
  say "FAILED: $*" >&2
  exit 1
}
purge() { dpkg --purge quorvane >/dev/null 2>&1 || true; }
trap purge EXIT

version=$(dpkg-deb -f "$deb" Version)
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')

say "installing $(basename "$deb")"
dpkg -i "$deb" >/dev/null || die "dpkg -i"
say "installing it again over itself"
dpkg -i "$deb" >/dev/null || die "dpkg -i over the installed package"
[ "$(dpkg-query -W -f='${Status} ${Version}' quorvane)" = "install ok installed $version" ] || die "dpkg's status"
for file in "${files[@]}"; do [ -e "$file" ] || die "$file is missing"; done
[ "$(quorvane --version)" = "quorvane $version" ] || die "quorvane --version"
[ "$(quorvane-host --version)" = "quorvane-host $version" ] || die "quorvane-host --version"
man -w quorvane-host >/dev/null 2>&1 || [ -f /usr/share/man/man1/quorvane-host.1.gz ] || die "no manual page"
desktop-file-validate /usr/share/applications/quorvane.desktop 2>/dev/null || true
quorvane-host /usr/lib/clap/Quorvane.clap examples/demo-phrase.mid "$(mktemp -d)/phrase.wav" --quiet ||
  die "quorvane-host does not play the installed CLAP"

say "Ardour: the VST 3 and the LV2 from /usr/lib/vst3 and /usr/lib/lv2"
QUORVANE_TRIAL_INSTALLED=1 bash scripts/ardour-trials.sh || die "the Ardour trials"
say "jalv: the LV2 by its URI from /usr/lib/lv2"
QUORVANE_TRIAL_INSTALLED=1 bash scripts/jalv-trial.sh "$(mktemp -d)/jalv.png" || die "the jalv trial"
say "Qtractor: the CLAP in /usr/lib/clap"
bash scripts/qtractor-scan.sh /usr/lib/clap/Quorvane.clap || die "Qtractor's scanner"

say "purging the package"
dpkg --purge quorvane >/dev/null || die "dpkg --purge"
for file in "${files[@]}"; do [ ! -e "$file" ] || die "$file is still there after purging"; done
for folder in /usr/lib/vst3/Quorvane.vst3 /usr/lib/lv2/Quorvane.lv2 /usr/share/doc/quorvane; do
  [ ! -e "$folder" ] || die "$folder is still there after purging"
done
say "all passed: Quorvane $version installed, installed again, found by Ardour, jalv and Qtractor, and purged"
