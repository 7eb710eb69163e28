#!/usr/bin/env bash
# Quorvane's release from one command: the committed tree, exported afresh, built with the linux,
# win32 and win64 presets (no tests, no benchmarks), and packaged into dist/ (see
# scripts/package.sh for what it holds). Installs whatever is missing first.
#
# A release is made from a commit: a tree with changes that are not committed is refused. Two runs
# from the same commit give the same bytes: the build folder is always build/release/source, its
# path is kept out of the binaries, and every time stamp is the commit's. A step that fails stops
# the script with one line naming it; dist/ is replaced only by a complete set of artefacts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

step="starting"
finish() {
  local status=$?
  if [ $status -ne 0 ]; then echo "release: the step '$step' failed" >&2; fi
  exit $status
}
trap finish EXIT
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    return 1
  fi
}

step="checking that every change is committed"
if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
  echo "release: the tree has uncommitted changes (git status lists them); a release is made from a commit" >&2
  trap - EXIT
  exit 1
fi
commit=$(git rev-parse --short HEAD)
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)

step="installing the packages the build and the release need"
bash scripts/install-deps.sh

step="exporting the commit"
work=$root/build/release
rm -rf "$work"
mkdir -p "$work/source"
git archive --format=tar HEAD | tar -x -C "$work/source"
source=$work/source

jobs=${QUORVANE_JOBS:-$(nproc)}
# Paths inside the binaries (debug records, file names in messages) name the source as "." wherever
# the tree was cloned.
prefix_map="-ffile-prefix-map=$source=."
for preset in linux win32 win64; do
  step="building the $preset preset"
  echo "== release: building $preset"
  (cd "$source" &&
    quietly "$work/$preset.log" cmake --preset "$preset" -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCHMARKS=OFF \
      "-DCMAKE_C_FLAGS=$prefix_map" "-DCMAKE_CXX_FLAGS=$prefix_map" &&
    quietly "$work/$preset.log" cmake --build --preset "$preset" -j "$jobs")
done

step="packaging"
echo "== release: packaging"
bash "$source/scripts/package.sh" "$work/dist" "$source/build/linux" "$source/build/win32" "$source/build/win64"

step="replacing dist/"
rm -rf "$root/dist"
mv "$work/dist" "$root/dist"
echo "== release of commit $commit in dist/:"
cat "$root/dist/SHA256SUMS"
