# Sourced by the end-to-end tests: a private X server and the helpers that
# wait on it. Every process started here is ended by its id on exit.
#
#   start_xvfb            starts Xvfb on a free display, exports DISPLAY
#   wait_until SECS CMD   runs CMD every 0.1 s until it succeeds or SECS pass
#   track_pid PID         ends PID (if still running) when the test exits
#   fail MESSAGE          prints the message and exits 1

E2E_PIDS=()

# Sanitizer builds: leaks inside system libraries are not ours to report.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

track_pid() {
  E2E_PIDS+=("$1")
}

e2e_cleanup() {
  local i pid
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${E2E_PIDS[$i]}"
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      # Bounded: a process that ignores the request is killed outright.
      local tries=0
      while kill -0 "$pid" 2>/dev/null && [ $tries -lt 30 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
}
trap e2e_cleanup EXIT

wait_until() {
  local seconds="$1"; shift
  local tries=$((seconds * 10))
  while [ $tries -gt 0 ]; do
    if "$@"; then
      return 0
    fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

display_up() {
  xdpyinfo -display "$1" >/dev/null 2>&1
}

# -noreset: without it the server resets whenever its last client leaves.
start_xvfb() {
  local attempt n
  for attempt in 1 2 3 4 5 6 7 8; do
    n=$((100 + ($$ * 7 + attempt * 13) % 800))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >"${E2E_OUT:-/tmp}/xvfb-$n.log" 2>&1 &
    local pid=$!
    track_pid "$pid"
    # Another test may have taken the number in the meantime: Xvfb then exits.
    local tries=100
    while [ $tries -gt 0 ] && kill -0 "$pid" 2>/dev/null; do
      if display_up ":$n"; then
        export DISPLAY=":$n"
        XVFB_PID=$pid
        return 0
      fi
      sleep 0.1
      tries=$((tries - 1))
    done
    kill "$pid" 2>/dev/null || true
  done
  fail "no X server: Xvfb did not come up on any free display"
}
