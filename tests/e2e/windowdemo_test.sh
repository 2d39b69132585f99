#!/usr/bin/env bash
# windowdemo on a private X server, driven like a user would:
#   windowdemo_test.sh WINDOWDEMO OUTDIR
# Checks the window's client size and title, that an arrow key moves the
# square on the screen, that F toggles fullscreen and back, that Escape ends
# the program with exit code 0, and that without a display (or with SDL's
# offscreen driver only) it exits with 1.
# Screenshots stay in OUTDIR when a check fails.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
DEMO="${1:?usage: windowdemo_test.sh WINDOWDEMO OUTDIR}"
E2E_OUT="${2:?usage: windowdemo_test.sh WINDOWDEMO OUTDIR}"
source "$HERE/xvfb.sh"

SCREEN="$HERE/screen.py"
SQUARE=ffc800              # the square's colour (255, 200, 0)
START_BOX="100 100 140 140"  # 40 x 40 at (100, 100): left top right bottom
STEP=16                    # pixels per arrow-key firing

rm -rf "$E2E_OUT"
mkdir -p "$E2E_OUT"

# --- No display: creation fails and the program says why.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$DEMO" >"$E2E_OUT/nodisplay.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without a display: expected exit code 1, saw $status"
grep -q "no display" "$E2E_OUT/nodisplay.log" \
  || fail "without a display: expected a reason on stderr, saw: $(cat "$E2E_OUT/nodisplay.log")"

# SDL told to use its offscreen driver: a window nobody could see is refused.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "$DEMO" >"$E2E_OUT/offscreen.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "with the offscreen driver: expected exit code 1, saw $status"
grep -q "no display" "$E2E_OUT/offscreen.log" \
  || fail "with the offscreen driver: expected a reason on stderr, saw: $(cat "$E2E_OUT/offscreen.log")"

start_xvfb

"$DEMO" >"$E2E_OUT/windowdemo.log" 2>&1 &
DEMO_PID=$!
track_pid "$DEMO_PID"

WID=$(timeout 10 xdotool search --sync --name '^Window Demo$' 2>/dev/null | head -n 1)
[ -n "$WID" ] || fail "no window titled \"Window Demo\" appeared"

# Prints "X Y WIDTH HEIGHT" of the window as the X server has it.
geometry() {
  xwininfo -id "$WID" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }'
}
read -r WIN_X WIN_Y WIN_W WIN_H < <(geometry)
[ "$WIN_W x $WIN_H" = "1024 x 768" ] || fail "client area: expected 1024 x 768, saw $WIN_W x $WIN_H"
TITLE=$(xwininfo -id "$WID" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p')
[ "$TITLE" = "Window Demo" ] || fail "title: expected \"Window Demo\", saw \"$TITLE\""

# No window manager runs: give the focus the way one would.
xdotool windowactivate "$WID" >/dev/null 2>&1 || true
xdotool windowfocus --sync "$WID" || fail "cannot focus the window"

# Waits (bounded) until a screenshot shows the square's box, inside the
# client area, as the expected one.
SHOT=0
expect_square() {
  local expected="$1" what="$2" seen="" tries=50
  while [ $tries -gt 0 ]; do
    SHOT=$((SHOT + 1))
    LAST_SHOT="$E2E_OUT/shot$SHOT.ppm"
    if import -window root -depth 8 "$LAST_SHOT" 2>/dev/null; then
      seen=$(python3 "$SCREEN" box "$LAST_SHOT" "$WIN_X" "$WIN_Y" "$WIN_W" "$WIN_H" "$SQUARE")
      [ "$seen" = "$expected" ] && return 0
    else
      seen="no screenshot"
    fi
    sleep 0.2
    tries=$((tries - 1))
  done
  fail "$what: expected the square at [$expected], saw [$seen] (screenshot $LAST_SHOT)"
}

expect_square "$START_BOX" "first frame"

read -r L T R B <<<"$START_BOX"
xdotool key --window "$WID" Right
expect_square "$((L + STEP)) $T $((R + STEP)) $B" "after Right"
xdotool key --window "$WID" Down
expect_square "$((L + STEP)) $((T + STEP)) $((R + STEP)) $((B + STEP))" "after Down"

# Fullscreen: a borderless window over the whole screen, then back. F has a
# repeat delay: a press that comes before it has run out does nothing, so a
# press is repeated (bounded) until the window changes; one that acts shows
# within a second.
geometry_is() {
  [ "$(geometry)" = "$1" ]
}
toggle_to() {
  local expected="$1" what="$2" attempt
  for attempt in 1 2 3 4 5; do
    xdotool key --window "$WID" f
    wait_until 1 geometry_is "$expected" && return 0
  done
  fail "$what: expected the window at $expected, saw $(geometry)"
}
toggle_to "0 0 1280 1024" "fullscreen"
toggle_to "$WIN_X $WIN_Y 1024 768" "back from fullscreen"
xdotool windowfocus --sync "$WID" 2>/dev/null || true
expect_square "$((L + STEP)) $((T + STEP)) $((R + STEP)) $((B + STEP))" "back from fullscreen"

# Escape closes the window: the release goes to no window of ours.
xdotool keydown --window "$WID" Escape
xdotool keyup Escape 2>/dev/null || true
demo_gone() {
  ! kill -0 "$DEMO_PID" 2>/dev/null
}
wait_until 10 demo_gone || fail "windowdemo still runs 10 s after Escape"
status=0
wait "$DEMO_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit code after Escape: expected 0, saw $status ($(cat "$E2E_OUT/windowdemo.log"))"

rm -f "$E2E_OUT"/shot*.ppm
echo "windowdemo: all checks passed"
