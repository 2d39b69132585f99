#!/usr/bin/env bash
# The editor at rest in a real window, on a private X server:
#
#   IDLE cpu_percent = X frames_per_second = Y
#       the editor (build/bin/mapeditor_benchloop: the program's loop,
#       counting its due frames) started on the bundled data, measured for
#       10 s once its first frame is on the screen: processor time (utime +
#       stime from /proc) as a share of one core, and its due frames per
#       second
#   IDLE_BUSY_LOOP cpu_percent = X frames_per_second = Y
#       the same with a main loop that never rests (mapeditor_benchloop --busy)
#   SCROLL hold_seconds = S steps = N busy_loop_steps = M
#       the Right arrow held for S seconds from scroll 0: the 16-pixel steps
#       the view moved with each loop; 5 s reach the limit (scroll 1453, 90
#       whole steps) at 20 steps a second, 3 s stay short of it
#
# Run by ./bench.sh (or ./bench.sh idle for this part alone).
# JOV_IDLE_SECONDS (10) and JOV_IDLE_HOLD ("5 3") change the spans.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
E2E_OUT="$(mktemp -d "${TMPDIR:-/tmp}/jov-idle.XXXXXX")"
source "$ROOT/tests/e2e/xvfb.sh"

JOBS="$(nproc 2>/dev/null || echo 2)"
IDLE_SECONDS="${JOV_IDLE_SECONDS:-10}"
HOLD_SPANS="${JOV_IDLE_HOLD:-5 3}"
ASSETS="$ROOT/assets"
CHECK=(python3 "$ROOT/tests/e2e/editor_check.py")
TITLE_RE='^Brisoka Level Ed - v\.1 \(BETA\)$'
TICKS="$(getconf CLK_TCK)"

finish() {
  local status=$?
  e2e_cleanup
  if [ $status -eq 0 ]; then rm -rf "$E2E_OUT"; else echo "kept: $E2E_OUT" >&2; fi
  exit $status
}
trap finish EXIT

cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJOV_BENCH=ON >/dev/null
cmake --build "$ROOT/build" -j "$JOBS" --target mapeditor_benchloop make_assets >/dev/null
if [ ! -f "$ASSETS/tiles/worldtile.png" ] || [ ! -f "$ASSETS/images/UIBackground.bmp" ]; then
  "$ROOT/build/bin/make_assets" "$ASSETS"
fi

WORK="$E2E_OUT/work"
mkdir -p "$WORK"
cp -r "$ASSETS/tiles" "$ASSETS/images" "$ASSETS/maps" "$WORK/"
start_xvfb

RUN=0
PID=""
WID=""

find_window() {
  WID=$(xdotool search --onlyvisible --name "$TITLE_RE" 2>/dev/null | head -n 1)
  [ -n "$WID" ]
}

# launch EDITOR [ARG...]: starts it and waits until its first frame is on the screen.
launch() {
  RUN=$((RUN + 1))
  (cd "$WORK" && exec "$@") >"$E2E_OUT/run$RUN.out" 2>"$E2E_OUT/run$RUN.err" &
  PID=$!
  track_pid "$PID"
  wait_until 30 find_window || fail "run $RUN: no editor window within 30 s"
  local x y
  read -r x y < <(xwininfo -id "$WID" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }')
  "${CHECK[@]}" expect --assets "$ASSETS" --win "$x,$y" --shot "$E2E_OUT/first$RUN" --what "first frame" \
    --timeout 30 --view 0,0 --preview 4 --background --label || fail "run $RUN: no first frame"
}

# Processor ticks (user + system) of the editor so far.
cpu_ticks() {
  sed 's/^.*) //' "/proc/$PID/stat" | awk '{ print $12 + $13 }'
}

# Ends the editor with Escape and prints its report line's fields.
quit_report() {
  xdotool windowfocus --sync "$WID" 2>/dev/null || true
  xdotool key Escape
  wait_until 10 eval '! kill -0 "$PID" 2>/dev/null' || fail "run $RUN: the editor did not end after Escape"
  wait "$PID" 2>/dev/null || true
  grep '^BENCH ' "$E2E_OUT/run$RUN.out" || fail "run $RUN: no report line"
}

field() {
  sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"
}

# idle LABEL EDITOR [ARG...]
idle() {
  local label="$1"
  shift
  launch "$@"
  local t0 c0 t1 c1 report
  t0=$(date +%s%N)
  c0=$(cpu_ticks)
  sleep "$IDLE_SECONDS"
  c1=$(cpu_ticks)
  t1=$(date +%s%N)
  report=$(quit_report)
  awk -v label="$label" -v ticks=$((c1 - c0)) -v hz="$TICKS" -v ns=$((t1 - t0)) \
      -v frames="$(field due_frames "$report")" -v span="$(field first_to_last_seconds "$report")" \
      'BEGIN { printf "%s cpu_percent = %.2f frames_per_second = %.2f\n", label,
               100 * ticks / hz / (ns / 1e9), (span > 0 ? (frames - 1) / span : 0) }'
}

# scroll_steps EDITOR [ARG...]: 16-pixel steps after holding Right from scroll 0.
scroll_steps() {
  launch "$@"
  xdotool windowfocus --sync "$WID" 2>/dev/null || fail "cannot focus the editor"
  xdotool keydown Right
  sleep "$HOLD_SECONDS"
  xdotool keyup Right
  sleep 0.3
  local report
  report=$(quit_report)
  echo $(( $(field scroll_x "$report") / 16 ))
}

EDITOR="$ROOT/build/bin/mapeditor_benchloop"
idle IDLE "$EDITOR"
idle IDLE_BUSY_LOOP "$EDITOR" --busy
for HOLD_SECONDS in $HOLD_SPANS; do
  steps=$(scroll_steps "$EDITOR")
  busy=$(scroll_steps "$EDITOR" --busy)
  echo "SCROLL hold_seconds = $HOLD_SECONDS steps = $steps busy_loop_steps = $busy"
done
