#!/usr/bin/env bash
# Builds the browser version into build/web/ and serves it on http://localhost:8080/ (another
# port: QUORVANE_WEB_PORT=N, or --port N), with the headers that give the page shared memory
# with its audio worklet. Installs whatever is missing first. --no-build serves what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
port="${QUORVANE_WEB_PORT:-8080}"
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --port) port="$2"; shift ;;
    *) echo "usage: serve-web.sh [--no-build] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" = 1 ]; then
  bash scripts/install-deps.sh --native-only
  bash scripts/web-deps.sh
  cmake --preset web >/dev/null
  cmake --build --preset web
fi
exec node web/serve.mjs build/web "$port"
