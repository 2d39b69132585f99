#!/usr/bin/env bash
# The Windows editor at rest under Wine, on a private X server and Wine
# prefix (scripts/windows.sh):
#
#   IDLE_WINE cpu_percent = X frames_per_second = Y
#       mapeditor_benchloop.exe (the program's loop on the Win32 backend,
#       counting its due frames) started on the bundled data, measured for
#       10 s once its window has been up for 3 s: processor time (utime +
#       stime from /proc) as a share of one core, and its due frames per
#       second
#
# Run by ./bench.sh when Wine is installed (or on its own).
# JOV_IDLE_SECONDS (10) changes the span.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
set +e
source "$ROOT/scripts/windows.sh"

IDLE_SECONDS="${JOV_IDLE_SECONDS:-10}"
ASSETS="$ROOT/assets"
TITLE_RE='^Brisoka Level Ed - v\.1 \(BETA\)$'
TICKS="$(getconf CLK_TCK)"
OUT="$(mktemp -d "${TMPDIR:-/tmp}/jov-idle-wine.XXXXXX")"
PID=""

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

finish() {
  local status=$?
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    timeout 20 wine taskkill /F /IM mapeditor_benchloop.exe </dev/null >/dev/null 2>&1
    wait "$PID" 2>/dev/null
  fi
  stop_wine
  if [ $status -eq 0 ]; then rm -rf "$OUT"; else echo "kept: $OUT" >&2; fi
  exit $status
}
trap finish EXIT

source "$ROOT/scripts/windows-deps.sh"
set +e
cmake -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DJOV_WIN_DEPS="$WIN_BUILD/deps/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJOV_BENCH=ON >/dev/null || exit 1
cmake --build "$WIN_BUILD" -j "$JOBS" --target mapeditor_benchloop make_assets >/dev/null || exit 1
if [ ! -f "$ASSETS/tiles/worldtile.png" ] || [ ! -f "$ASSETS/images/UIBackground.bmp" ]; then
  cmake --build "$ROOT/build" -j "$JOBS" --target make_assets >/dev/null 2>&1 && "$ROOT/build/bin/make_assets" "$ASSETS" ||
    fail "no bundled data in $ASSETS"
fi

WORK="$OUT/work"
mkdir -p "$WORK"
cp "$WIN_BUILD/bin/mapeditor_benchloop.exe" "$WORK/"
cp -r "$ASSETS/tiles" "$ASSETS/images" "$ASSETS/maps" "$WORK/"
start_wine || fail "Wine did not start"

(cd "$WORK" && exec wine mapeditor_benchloop.exe) </dev/null >"$OUT/run.out" 2>"$OUT/run.err" &
PID=$!
WID=""
for _ in $(seq 300); do
  WID=$(xdotool search --onlyvisible --name "$TITLE_RE" 2>/dev/null | head -n 1)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || fail "no editor window within 30 s"
# The Wine loader becomes the program: its processor time is the editor's.
tr '\0' ' ' <"/proc/$PID/cmdline" | grep -q 'mapeditor_benchloop.exe' || fail "pid $PID is not the editor"
sleep 3

cpu_ticks() {
  sed 's/^.*) //' "/proc/$PID/stat" | awk '{ print $12 + $13 }'
}

t0=$(date +%s%N)
c0=$(cpu_ticks)
sleep "$IDLE_SECONDS"
c1=$(cpu_ticks)
t1=$(date +%s%N)

# Without a window manager the focus follows the pointer.
eval "$(xdotool getwindowgeometry --shell "$WID")"
xdotool mousemove $((X + 500)) $((Y + 400))
sleep 0.3
xdotool key Escape
for _ in $(seq 100); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$PID" 2>/dev/null && fail "the editor did not end after Escape"
wait "$PID" 2>/dev/null
PID=""
report=$(tr -d '\r' <"$OUT/run.out" | grep '^BENCH ') || fail "no report line"

field() {
  sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"
}

awk -v ticks=$((c1 - c0)) -v hz="$TICKS" -v ns=$((t1 - t0)) \
    -v frames="$(field due_frames "$report")" -v span="$(field first_to_last_seconds "$report")" \
    'BEGIN { printf "IDLE_WINE cpu_percent = %.2f frames_per_second = %.2f\n",
             100 * ticks / hz / (ns / 1e9), (span > 0 ? (frames - 1) / span : 0) }'
