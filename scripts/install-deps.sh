#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

native=(cmake g++ ninja-build pkg-config python3 googletest libgtest-dev libbenchmark-dev
        libsndfile1-dev libpng-dev sox clang-format
        dpf-plugins-vst libx11-dev libxext-dev libxtst-dev xvfb
        jackd2 libjack-jackd2-dev librtaudio-dev librtmidi-dev libasound2-dev
        lv2-dev sordi liblilv-dev lilv-utils dpf-plugins-lv2)
# The sanitized builds and the fuzzers: clang, its sanitizer and libFuzzer runtimes, and the
# symbolizer that turns their reports' addresses into source lines.
sanitizers=(clang libclang-rt-14-dev llvm)
windows=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 xauth)
# The release's installer, archives and Debian package, and the tests that check them.
release=(nsis zip unzip dpkg-dev lintian)
# The browser build and its tests in a real browser (the npm side: scripts/web-deps.sh).
web=(emscripten chromium)

want=("${native[@]}" "${sanitizers[@]}" "${release[@]}" "${web[@]}")
if [ "${1:-}" != "--native-only" ]; then
  want+=("${windows[@]}")
fi

missing=()
for pkg in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to allow real-time priority; the tests' servers need none.
if printf '%s\n' "${missing[@]}" | grep -qx 'jackd2'; then
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
