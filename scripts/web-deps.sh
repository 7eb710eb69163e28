#!/usr/bin/env bash
# What the browser build needs beyond scripts/install-deps.sh: Node.js with npm where the machine
# has none, and the npm packages of web/package-lock.json (the Web Audio Module API and SDK, and
# puppeteer-core for the tests, which drives the system's Chromium and downloads no browser).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends nodejs npm
fi

# Again only when the lock changed since the last install.
stamp=web/node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ web/package-lock.json -nt "$stamp" ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix web --no-audit --no-fund --loglevel=error
fi
