#!/usr/bin/env bash
# The browser build's tests: builds build/web with the web preset, has the Linux build (which the
# caller has built: cmake --build --preset linux) write what the browser must reproduce, and runs
# web/tests/ in headless Chromium against the folder served on a free loopback port.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/web-deps.sh
echo "== build web"
cmake --preset web >/dev/null
cmake --build --preset web

reference=$(mktemp -d)
profile_home=$(mktemp -d)
trap 'rm -rf "$reference" "$profile_home"' EXIT
"$root/build/linux/web_reference" "$reference"

echo "== test web"
# Chromium keeps its caches under HOME: a folder of the run's own.
HOME="$profile_home" QUORVANE_WEB_SITE="$root/build/web" QUORVANE_WEB_REFERENCE="$reference" \
  node --test --test-reporter=spec web/tests/
