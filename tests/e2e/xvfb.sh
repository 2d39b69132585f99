# Sourced by the end-to-end tests: a private X server and the helpers that
# wait on it. Every process started here is ended by its id on exit.
#
#   start_xvfb [WxH]      starts Xvfb (screen WxH, default 1280x1024) on a
#                         display it picks itself, exports DISPLAY
#   wait_until SECS CMD   runs CMD every 0.1 s until it succeeds or SECS pass
#   track_pid PID         ends PID (if still running) when the test exits
#   fail MESSAGE          prints the message and exits 1

E2E_PIDS=()

# The programs keep small caches (the font choice) under XDG_CACHE_HOME: a
# test's own, so that nothing of the user's is read or written.
E2E_CACHE="$(mktemp -d)"
export XDG_CACHE_HOME="$E2E_CACHE"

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
  rm -rf "$E2E_CACHE"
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

# Xvfb picks a free display itself and writes its number to the given
# descriptor once it accepts connections (-displayfd): no probing of numbers
# or lock files that another server may take in between. -noreset: without
# it the server resets whenever its last client leaves.
start_xvfb() {
  local size="${1:-1280x1024}" log="${E2E_OUT:-/tmp}/xvfb-$$.log" numberfile n=""
  [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || fail "start_xvfb: a screen size is WIDTHxHEIGHT, not '$size'"
  numberfile="$(mktemp "${TMPDIR:-/tmp}/jov-xvfb.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$numberfile" >"$log" 2>&1 &
  local pid=$!
  track_pid "$pid"
  local tries=300
  while [ $tries -gt 0 ] && kill -0 "$pid" 2>/dev/null; do
    # A whole line: the number is complete.
    if [ "$(wc -l <"$numberfile")" -ge 1 ]; then
      n="$(head -n 1 "$numberfile" | tr -dc '0-9')"
      break
    fi
    sleep 0.05
    tries=$((tries - 1))
  done
  rm -f "$numberfile"
  [ -n "$n" ] || fail "no X server: Xvfb did not report a display (log: $(cat "$log" 2>/dev/null))"
  export DISPLAY=":$n"
  XVFB_PID=$pid
  display_up "$DISPLAY" || fail "no X server: Xvfb reported display $DISPLAY but does not answer"
}
