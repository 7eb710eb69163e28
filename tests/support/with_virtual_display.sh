#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and exits with its status:
#   with_virtual_display.sh COMMAND [ARGUMENT...]
# Xvfb picks a free display number itself (-displayfd) and says which once it accepts clients, so
# tests started at once, or beside other test runs, never meet on one number (a number chosen
# beforehand, as xvfb-run -a chooses it, can be taken by another server in between). It never
# resets: by default an X server starts over when its last client leaves, and a test that closes
# one connection and opens the next, as the editor checks do, would be refused while it does.
set -u
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/log" &
server=$!
for _ in $(seq 200); do
  if grep -q . "$folder/display" 2>/dev/null; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then break; fi
  sleep 0.1
done
number=$(head -n 1 "$folder/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "with_virtual_display: Xvfb did not start: $(tail -n 1 "$folder/log")" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
