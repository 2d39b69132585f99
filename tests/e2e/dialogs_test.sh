#!/usr/bin/env bash
# Drives the real GTK file dialogs and message boxes under Xvfb with xdotool
# and checks what each call returned.
#   tests/e2e/dialogs_test.sh <dialog_test binary>
set -euo pipefail

BIN="$1"
OUT="$(mktemp -d /tmp/dialogtest.XXXXXX)"
E2E_OUT="$OUT"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
TEST_PID=""

cleanup() {
    [ -n "$TEST_PID" ] && kill "$TEST_PID" 2>/dev/null || true
    e2e_cleanup
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    command -v import >/dev/null && import -window root "$OUT/fail.png" 2>/dev/null && echo "screen: $OUT/fail.png" >&2
    echo "--- output:" >&2; cat "$OUT/out.txt" >&2 || true
    echo "--- errors:" >&2; cat "$OUT/err.txt" >&2 || true
    exit 1
}

# GTK, fontconfig, SDL and D-Bus keep their caches until exit. A leak whose
# allocation stack passes through none of these libraries is still reported.
cat > "$OUT/lsan.supp" <<'EOF'
leak:libgtk-3.so
leak:libgdk-3.so
leak:libglib-2.0.so
leak:libgobject-2.0.so
leak:libgio-2.0.so
leak:libfontconfig.so
leak:libpango
leak:libcairo.so
leak:libharfbuzz.so
leak:libX11.so
leak:libSDL2
leak:libdbus-1.so
EOF
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$OUT/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"

start_xvfb

# The working directory of the program: maps/ holds one map to open.
WORK="$OUT/work"
mkdir -p "$WORK/maps"
printf 'map' > "$WORK/maps/existing.bkm"
printf 'map' > "$WORK/elsewhere.bkm"

# Waits (at most 10 s) until the focused window has the title $1 and is not
# window $2; prints its id. This is how long a dialog takes to be usable.
wait_focus() {
    local title="$1" other="${2:-}" start=$SECONDS id name
    while [ $((SECONDS - start)) -lt 10 ]; do
        id="$(xdotool getwindowfocus 2>/dev/null || true)"
        name="$(xdotool getwindowname "$id" 2>/dev/null || true)"
        if [ "$name" = "$title" ] && [ "$id" != "$other" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    fail "no focused window \"$title\""
}

# Waits (at most 10 s) until window $1 has the focus.
wait_focus_on() {
    local start=$SECONDS
    while [ $((SECONDS - start)) -lt 10 ]; do
        [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "window $1 did not get the focus"
}

# Waits (at most 10 s) for the program to print its $1-th line.
wait_lines() {
    local start=$SECONDS
    while [ $((SECONDS - start)) -lt 10 ]; do
        [ "$(wc -l < "$OUT/out.txt")" -ge "$1" ] && return 0
        sleep 0.05
    done
    fail "expected $1 lines of output"
}

cd "$WORK"
"$BIN" window save save open open open open export tiny message error warning linger \
    >"$OUT/out.txt" 2>"$OUT/err.txt" &
TEST_PID=$!

wait_lines 1
owner="$(timeout 10 xdotool search --sync --name '^dialogtest owner$' | head -1)"
[ -n "$owner" ] || fail "no owner window"

t0=$(date +%s%N)
dialog="$(wait_focus "Save Brisoka Map")"
echo "first dialog usable after $(( ($(date +%s%N) - t0) / 1000000 )) ms (GTK start included)"
transient="$(xprop -id "$dialog" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')"
[ "$((transient))" = "$owner" ] || fail "the dialog is transient for '$transient', not the owner $owner"
xdotool type --delay 10 level1
xdotool key Return
wait_lines 2

t0=$(date +%s%N)
wait_focus "Save Brisoka Map" >/dev/null
echo "second dialog usable after $(( ($(date +%s%N) - t0) / 1000000 )) ms"
xdotool key Escape
wait_lines 3

# Open: a name relative to the folder the dialog starts in.
wait_focus "Open Brisoka Map" >/dev/null
xdotool key ctrl+l
xdotool type --delay 10 existing.bkm
xdotool key Return
wait_lines 4

# Open: an absolute path; "/" opens the location entry by itself.
wait_focus "Open Brisoka Map" >/dev/null
xdotool type --delay 10 "$WORK/elsewhere.bkm"
xdotool key Return
wait_lines 5

# Open: a missing file is refused with a note; the dialog stays open and
# takes a corrected name (ctrl+a: the location entry still holds the old one).
dialog="$(wait_focus "Open Brisoka Map")"
xdotool key ctrl+l
xdotool type --delay 10 missing.bkm
xdotool key Return
wait_focus "Open Brisoka Map" "$dialog" >/dev/null
xdotool key Return
wait_focus_on "$dialog"
xdotool key ctrl+a
xdotool type --delay 10 existing.bkm
xdotool key Return
wait_lines 6

# Escape cancels a fresh open dialog (with the location entry shown, the
# first Escape only hides the entry).
wait_focus "Open Brisoka Map" >/dev/null
xdotool key Escape
wait_lines 7

wait_focus "Export Brisoka Map" >/dev/null
xdotool type --delay 10 dump
xdotool key Return
wait_lines 8

# A 16-byte buffer: refused with a message box captioned by the dialog title.
dialog="$(wait_focus "Save Brisoka Map")"
xdotool type --delay 10 level2
xdotool key Return
wait_focus "Save Brisoka Map" "$dialog" >/dev/null
xdotool key Return
wait_lines 9

# Pixels of the box in the icon's colour: error red, warning orange.
icon_pixels() {
    local window="$1" hue="$2"
    sleep 0.3  # the icon is loaded after the box is mapped
    import -window "$window" -depth 8 "$OUT/box.ppm" 2>/dev/null || fail "no screenshot of window $window"
    python3 - "$OUT/box.ppm" "$hue" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
pixels = parts[4]
count = 0
for i in range(0, len(pixels) - 2, 3):
    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
    if sys.argv[2] == "red" and r > 150 and g < 90 and b < 90:
        count += 1
    elif sys.argv[2] == "orange" and r > 200 and 90 < g < 200 and b < 80:
        count += 1
print(count)
PY
}

# Without an icon type the box shows none; the error and warning boxes show
# theirs.
# Each box is a new dialog program, which may get the window id of the one
# before: the box is over once its answer is printed.
box="$(wait_focus "Map Load Error")"
[ "$(icon_pixels "$box" red)" -lt 20 ] || fail "a box without an icon type shows red"
xdotool key Return
wait_lines 10
box="$(wait_focus "Map Load Error")"
[ "$(icon_pixels "$box" red)" -ge 100 ] || fail "the error box shows no error icon"
xdotool key Return
wait_lines 11
box="$(wait_focus "Map Load Warning")"
[ "$(icon_pixels "$box" orange)" -ge 100 ] || fail "the warning box shows no warning icon"
xdotool key Return
wait_lines 12

# The focus is back in the owner, and keys reach it there.
wait_focus_on "$owner"
xdotool key Escape

start=$SECONDS
while kill -0 "$TEST_PID" 2>/dev/null && [ $((SECONDS - start)) -lt 15 ]; do sleep 0.05; done
status=0
wait "$TEST_PID" || status=$?
TEST_PID=""
[ "$status" = 0 ] || fail "dialogtest exited with $status"

expected="$(printf '%s\n' "window ok" "save ok $WORK/maps/level1.bkm" "save no " \
    "open ok $WORK/maps/existing.bkm" "open ok $WORK/elsewhere.bkm" "open ok $WORK/maps/existing.bkm" \
    "open no " "export ok $WORK/maps/dump.txt" "tiny no " "message 1" "error 1" "warning 1" "linger escape")"
[ "$(cat "$OUT/out.txt")" = "$expected" ] || fail "unexpected results; wanted:
$expected"
[ ! -s "$OUT/err.txt" ] || fail "messages on standard error"

# No display: every call fails cleanly, and a message box's text reaches
# standard error instead of being lost.
env -u DISPLAY -u WAYLAND_DISPLAY "$BIN" save message >"$OUT/out.txt" 2>"$OUT/err.txt" || fail "exit status without display"
[ "$(cat "$OUT/out.txt")" = "$(printf '%s\n' "save no " "message 0")" ] || fail "results without display"
grep -q "Map Load Error: Invalid map data" "$OUT/err.txt" || fail "message box text not on standard error"

echo "dialogtest: all checks passed"
rm -rf "$OUT"
