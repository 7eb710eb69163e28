# The set-up that the trials in real hosts share (ardour-trials.sh, daw-screenshot.sh,
# jalv-trial.sh, qtractor-screenshot.sh): their messages, the packages they need, a throw-away
# work folder with the processes they start, a virtual display, and waits for a host's windows.
# Sourced by each trial after it sets:
#   trial_name             the name its messages start with
#   trial_keep             the variable that keeps the work folder when it is 1 (ARDOUR_KEEP, ...)
#   trial_failure_picture  1: a failure also takes a picture of the screen, into the work folder

say() { printf '%s: %s\n' "$trial_name" "$*" >&2; }
die() {
  say "$*"
  if [ "${trial_failure_picture:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    import -window root "$work/failed.png" 2>/dev/null || true
  fi
  exit 1
}

# The build's packages, then these: installed where missing.
trial_need_packages() { # PACKAGE...
  bash scripts/install-deps.sh --native-only
  local pkg missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# A work folder in /tmp, and `pids`, which a trial adds every process it starts to: at the end
# they are stopped in the reverse order and the folder removed.
trial_work_folder() {
  work=$(mktemp -d "/tmp/$trial_name.XXXXXX")
  pids=()
  trap trial_cleanup EXIT
}
trial_cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
  done
  if [ "${!trial_keep:-0}" = 1 ]; then say "kept $work"; else rm -rf "$work"; fi
}

# Xvfb on a free display, which DISPLAY then names.
trial_start_display() { # WIDTHxHEIGHTxDEPTH SECONDS
  local dfd dnum
  exec {dfd}<> <(:)
  Xvfb -displayfd "$dfd" -screen 0 "$1" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t "$2" -u "$dfd" dnum || die "Xvfb did not start (see $work/xvfb.log)"
  export DISPLAY=:$dnum
}

# A window manager on that display, for hosts whose windows are moved and sized.
trial_start_window_manager() {
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
}

# Set by the trial once its host runs: host_pid, host_title ("Ardour") and host_log.
wait_window() { # NAME-REGEX SECONDS -> window id on stdout
  local i
  for ((i = 0; i < $2 * 2; i++)); do
    kill -0 "$host_pid" 2>/dev/null || die "$host_title exited (see $host_log)"
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.5
  done
  return 1
}
origin() { # WINDOW -> "X Y" of its top-left corner on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}
