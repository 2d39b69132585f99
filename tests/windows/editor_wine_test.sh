#!/usr/bin/env bash
# The Windows editor (mapeditor.exe) under Wine, driven like a person drives
# it: real clicks and key presses through XTest (xdotool), Wine's common
# dialogs and message boxes, and screenshots compared with what the editor
# should show (worked out independently by tests/e2e/editor_check.py).
#
#   editor_wine_test.sh SCENARIO BINDIR OUTDIR
#
# SCENARIO is one of: start paint scroll open badmap export close utf8 chords
# reload beside recovery.
# BINDIR holds mapeditor.exe, winrun.exe and winprobe.exe. Runs inside the
# Wine session of scripts/windows.sh (test_windows): its prefix, its server
# and its X server. Each run copies the exe and tiles/, images/, maps/ into
# a fresh folder; screenshots and logs stay in OUTDIR when a check fails.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SCENARIO="${1:?usage: editor_wine_test.sh SCENARIO BINDIR OUTDIR}"
BIN="$(cd "${2:?usage: editor_wine_test.sh SCENARIO BINDIR OUTDIR}" && pwd)"
E2E_OUT="${3:?usage: editor_wine_test.sh SCENARIO BINDIR OUTDIR}"

ASSETS="$(cd "$HERE/../../assets" && pwd)"
CHECK=(python3 "$HERE/../e2e/editor_check.py")
source "$HERE/../e2e/quick_chords.sh"
source "$HERE/../e2e/recovery_files.sh"
TITLE="Brisoka Level Ed - v.1 (BETA)"
T_START=40   # Wine up, window shown, first frame drawn
T_SHOW=5     # one key press or click shows on the screen
T_DIALOG=20  # a dialog appears or closes, a file is written
T_EXIT=20    # the program ends
T_RUN=150    # winrun stops the editor after this long, whatever happens

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && [ -d "$E2E_OUT" ] && import -window root "$E2E_OUT/failed.png" 2>/dev/null; then
    echo "screen at the failure: $E2E_OUT/failed.png" >&2
  fi
  exit 1
}

[ "${JOV_WINE_SESSION:-}" = "$WINEPREFIX" ] && [ -n "${DISPLAY:-}" ] ||
  fail "run inside the Wine session of scripts/windows.sh (test_windows), which owns the prefix and the X server"

rm -rf "$E2E_OUT"
mkdir -p "$E2E_OUT"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/jov-wine-$SCENARIO.XXXXXX")"
DATA="$WORK"

# The editors' recovery files go under the prefix's local application data;
# each run starts without any, so one left by an earlier run asks nothing.
local_app_data() {
  local win
  win="$(timeout 20 wine cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')"
  [ -n "$win" ] && [ "$win" != "%LOCALAPPDATA%" ] && timeout 20 winepath -u "$win" 2>/dev/null
}
APPDATA_LOCAL="$(local_app_data)" || fail "cannot tell the prefix's local application data"
RECOVERY="$APPDATA_LOCAL/Brisoka Level Ed/recovery"
rm -rf "$RECOVERY"

# A folder as the zip lays it out: the program beside its data.
lay_out() {
  mkdir -p "$1"
  cp "$BIN/mapeditor.exe" "$1/"
  cp -r "$ASSETS/tiles" "$ASSETS/images" "$ASSETS/maps" "$1/"
}

EDITOR_PID=""
RUN=0

editor_running() {
  [ -n "$EDITOR_PID" ] && kill -0 "$EDITOR_PID" 2>/dev/null
}

editor_logs() {
  echo "--- editor stdout:"; tr -d '\r' <"$E2E_OUT/editor$RUN.out" 2>/dev/null
  echo "--- editor stderr:"; tr -d '\r' <"$E2E_OUT/editor$RUN.err" 2>/dev/null | grep -v 'FS volume label'
}

# Nothing of this run may outlive it: the editor is stopped through Wine
# (winrun would stop it at T_RUN anyway).
finish() {
  local status=$?
  if editor_running; then
    timeout 20 wine taskkill /F /IM mapeditor.exe </dev/null >/dev/null 2>&1
    wait "$EDITOR_PID" 2>/dev/null
  fi
  if [ $status -eq 0 ] || [ $status -eq 77 ]; then
    rm -rf "$WORK" "$E2E_OUT"
  else
    mv "$WORK" "$E2E_OUT/work" 2>/dev/null || true
    echo "kept: $E2E_OUT (screenshots, logs, the working folder in work/)" >&2
  fi
  exit $status
}
trap finish EXIT

T0=$(date +%s%3N)
step() {
  local now=$(( $(date +%s%3N) - T0 ))
  printf '[%3d.%02d s] %s\n' $((now / 1000)) $((now % 1000 / 10)) "$*"
}

poll() {
  local seconds="$1"; shift
  local deadline=$(( $(date +%s%3N) + seconds * 1000 ))
  while :; do
    "$@" && return 0
    [ "$(date +%s%3N)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

probe() {
  timeout 20 wine "$BIN/winprobe.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'
}

read_client() {
  local seen
  seen="$(probe client "$TITLE")" || return 1
  read -r WIN_X WIN_Y WIN_W WIN_H <<<"$seen"
  [ -n "${WIN_H:-}" ]
}

# Starts the editor in DATA through winrun (which hands back its real exit
# code) and waits for its window. Without a window manager the X focus
# follows the pointer: the pointer goes into the client area.
start_editor() {
  RUN=$((RUN + 1))
  step "start the editor in $DATA"
  (cd "$DATA" && exec wine "$BIN/winrun.exe" --timeout "$T_RUN" "${EXE:-mapeditor.exe}") </dev/null \
    >"$E2E_OUT/editor$RUN.out" 2>"$E2E_OUT/editor$RUN.err" &
  EDITOR_PID=$!
  WIN_X="" WIN_Y="" WIN_W="" WIN_H=""
  poll "$T_START" read_client || fail "no window titled \"$TITLE\" within $T_START s
$(editor_logs)"
  point $((WIN_X + 900)) $((WIN_Y + 700))
}

wait_exit() {
  poll "$T_EXIT" eval '! editor_running' || fail "$1: the editor still runs $T_EXIT s later
$(editor_logs)"
  EXIT_STATUS=0
  wait "$EDITOR_PID" || EXIT_STATUS=$?
  EDITOR_PID=""
}

# press KEY or MODIFIER+KEY. The editor polls the keys once a frame; a
# tap between two polls still counts (the key table remembers it), but a
# modifier must be down when its key is seen, so it is held around it.
# Held keys repeat: an arrow held 100 ms would scroll twice.
press() {
  case "$1" in
    *+*) xdotool keydown "${1%%+*}" sleep 0.05 keydown "${1#*+}" sleep 0.1 keyup "${1#*+}" sleep 0.1 keyup "${1%%+*}" ;;
    *) xdotool key "$1" ;;
  esac
}

quit_editor() {
  press Escape
  wait_exit "after Escape"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after Escape: expected 0, saw $EXIT_STATUS
$(editor_logs)"
}

SHOT=0
expect() {
  local what="$1"; shift
  SHOT=$((SHOT + 1))
  step "$what"
  editor_running || fail "$what: the editor is no longer running
$(editor_logs)"
  "${CHECK[@]}" expect --assets "$ASSETS" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
    --what "$what" --timeout "$T_SHOW" "$@" || fail "$what (screenshot $SHOT)"
}

# Presses the keys until the screen shows the result (at most three times:
# the editor's repeat delay may swallow a press that comes too soon); the
# check is exact, so a press that acted twice shows.
press_until() {
  local keys="$1" what="$2" attempt; shift 2
  step "$what"
  for attempt in 1 2 3; do
    press "$keys"
    SHOT=$((SHOT + 1))
    if "${CHECK[@]}" expect --assets "$ASSETS" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
         --what "$what" --timeout "$T_SHOW" --quiet "$@"; then
      [ $attempt -eq 1 ] || echo "note: $what took $attempt presses of $keys"
      return 0
    fi
  done
  expect "$what after three presses of $keys" "$@"
}

# Moves the pointer (without --sync: that waits on and on when the pointer
# is already there).
point() {
  xdotool mousemove "$1" "$2" sleep 0.05
}

click() {
  xdotool mousemove $((WIN_X + $1)) $((WIN_Y + $2)) sleep 0.05 click "$3"
}

# --- Dialogs and boxes: separate top-level windows with their own titles.

window_titled() {
  DIALOG=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$DIALOG" ]
}

window_gone() {
  ! xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$DIALOG"
}

# The pointer onto the dialog, so that it has the X focus.
point_at_dialog() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$DIALOG" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/G_\1=/p')"
  point $((G_X + G_WIDTH / 2)) $((G_Y + 12))
}

# command_until_dialog KEYS TITLE: presses KEYS until the dialog is there.
command_until_dialog() {
  local keys="$1" title="$2" attempt
  step "$keys: dialog \"$title\""
  for attempt in 1 2 3; do
    press "$keys"
    if poll "$T_DIALOG" window_titled "$title"; then
      [ $attempt -eq 1 ] || echo "note: \"$title\" took $attempt presses of $keys"
      point_at_dialog
      return 0
    fi
    editor_running || break
  done
  fail "$keys: no dialog \"$title\"
$(editor_logs)"
}

# Types into the dialog's name field (which has the keyboard focus) and
# confirms; the pointer goes back to the editor once the dialog is gone.
dialog_enter() {
  local title="$1" name="$2"
  sleep 0.3
  xdotool type --delay 20 "$name"
  xdotool key Return
  poll "$T_DIALOG" window_gone "$title" || fail "\"$title\" did not close after Return"
  point $((WIN_X + 900)) $((WIN_Y + 700))
}

file_there() {
  [ -f "$1" ]
}

maps_hold() {
  local want="$1" seen
  seen=$(cd "$DATA/maps" && ls -A | sort | tr '\n' ' ')
  [ "$seen" = "$want" ] || fail "maps/: expected the files [$want], saw [$seen]"
}

# A saved map: 20748 bytes holding exactly the painted cells.
check_saved_map() {
  local file="$1" ops="$2" size
  poll "$T_DIALOG" file_there "$file" || fail "save: no $file appeared"
  sleep 0.2
  size=$(stat -c %s "$file")
  [ "$size" -eq 20748 ] || fail "$file: expected 20748 bytes, saw $size"
  "${CHECK[@]}" checkmap "$file" --ops "$ops" --what "$file" || fail "saved map"
}

# --- Scenarios ------------------------------------------------------------

START_VIEW=(--view 0,0 --preview 4 --background --label)

scenario_start() {
  lay_out "$DATA"
  start_editor
  [ "$WIN_W x $WIN_H" = "1024 x 768" ] || fail "client area: expected 1024 x 768, saw $WIN_W x $WIN_H"
  local title
  title=$(xdotool getwindowname "$(xdotool search --onlyvisible --name "Brisoka" | head -n 1)")
  [ "$title" = "$TITLE" ] || fail "title: expected \"$TITLE\", saw \"$title\""
  expect "first frame: background, view of tile 0, preview of tile 4, caption" "${START_VIEW[@]}" \
    --not-preview 0 --save-as "$E2E_OUT/start.ppm"
  expect "idle editor" "${START_VIEW[@]}" --caption-like "$E2E_OUT/start.ppm"
  quit_editor
}

paint_and_save() {
  local ops=""
  expect "first frame" "${START_VIEW[@]}" --save-as "$E2E_OUT/tile4.ppm"
  click 49 300 1
  click 300 49 1
  click 60 60 1; ops+="paint:0,0,4;"
  expect "clicks at (49, 300) and (300, 49) paint nothing, one at (60, 60) tile 4 into cell (0, 0)" \
    --view 0,0 --ops "$ops" --preview 4
  click 643 717 1; ops+="paint:18,20,4;"
  expect "left click at (643, 717) paints cell (18, 20)" --view 0,0 --ops "$ops"
  press_until space "Space selects tile 5" --view 0,0 --ops "$ops" --preview 5 --label \
    --caption-unlike "$E2E_OUT/tile4.ppm"
  click 200 300 1; ops+="paint:4,7,5;"
  expect "left click at (200, 300) paints tile 5 into cell (4, 7)" --view 0,0 --ops "$ops" --preview 5
  click 60 60 3; ops+="paint:0,0,0;"
  expect "right click at (60, 60) erases cell (0, 0)" --view 0,0 --ops "$ops" --preview 5
  press_until shift+space "Shift+Space selects tile 4 again" --view 0,0 --ops "$ops" --preview 4 \
    --caption-like "$E2E_OUT/tile4.ppm"
  command_until_dialog ctrl+s "Save Brisoka Map"
  dialog_enter "Save Brisoka Map" painted
  check_saved_map "$DATA/maps/painted.bkm" "$ops"
  maps_hold "example.bkm painted.bkm "
  expect "after the save dialog" "${START_VIEW[@]}" --ops "$ops"
}

scenario_paint() {
  lay_out "$DATA"
  start_editor
  paint_and_save
  quit_editor
}

scenario_scroll() {
  lay_out "$DATA"
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local ops=""
  click 120 150 1; ops+="paint:2,3,4;"
  expect "a marker in cell (2, 3)" --view 0,0 --ops "$ops"
  press_until Down "Down scrolls the view 16 pixels down" --view 0,16 --ops "$ops" --background
  press_until Right "Right scrolls the view 16 pixels right" --view 16,16 --ops "$ops" --background
  # Held down together the keys take turns until both limits are reached.
  xdotool keydown Down keydown Right
  SHOT=$((SHOT + 1))
  "${CHECK[@]}" expect --assets "$ASSETS" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
    --what "holding Down and Right reaches scroll (1453, 1923)" --timeout 40 --view 1453,1923 --ops "$ops"
  local reached=$?
  [ $reached -ne 0 ] || sleep 0.5
  xdotool keyup Right keyup Down
  [ $reached -eq 0 ] || fail "holding Down and Right (screenshot $SHOT)"
  expect "the view stays at the limits" --view 1453,1923 --ops "$ops" --background --preview 4
  click 630 700 1; ops+="paint:63,80,4;"
  expect "a click at (630, 700) paints the bottom-right cell (63, 80)" --view 1453,1923 --ops "$ops"
  # Back to the top-left limit.
  xdotool keydown Up keydown Left
  SHOT=$((SHOT + 1))
  "${CHECK[@]}" expect --assets "$ASSETS" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
    --what "holding Up and Left reaches scroll (0, 0)" --timeout 40 --view 0,0 --ops "$ops"
  reached=$?
  [ $reached -ne 0 ] || sleep 0.5
  xdotool keyup Left keyup Up
  [ $reached -eq 0 ] || fail "holding Up and Left (screenshot $SHOT)"
  expect "the view stays at the top-left" "${START_VIEW[@]}" --ops "$ops"
  # Cancel: still editing, nothing lost; then No: the end.
  question_after Escape
  answer Escape
  expect "Cancel: the view unchanged" "${START_VIEW[@]}" --ops "$ops"
  click 100 60 1; ops+="paint:1,0,4;"
  expect "painting goes on after Cancel" --view 0,0 --ops "$ops"
  quit_without_saving
  maps_hold "example.bkm "
}

# open_file NAME: the open dialog, the whole name typed (Wine's open dialog
# checks that the file exists before it adds the default extension).
open_file() {
  command_until_dialog ctrl+o "Open Brisoka Map"
  dialog_enter "Open Brisoka Map" "$1"
}

# --- The question before unsaved changes are thrown away: a Yes/No/Cancel
# message box captioned with the program's name.
QUESTION="Brisoka Level Ed"

# question_after KEYS: KEYS bring up the question (and nothing else first).
question_after() {
  step "$1: the question \"Save changes to the map?\""
  press "$1"
  poll "$T_DIALOG" window_titled "$QUESTION" || fail "$1: no question \"$QUESTION\"
$(editor_logs)"
  point_at_dialog
  sleep 0.3
}

# answer KEY: Escape (Cancel) and Return (Yes) close the question; with
# N (No) the command goes on.
answer() {
  step "answer with $1"
  xdotool key "$1"
  poll "$T_DIALOG" window_gone "$QUESTION" || fail "$1 did not close the question"
  point $((WIN_X + 900)) $((WIN_Y + 700))
}

# Escape with unsaved changes: the question, answered No; the end, with 0.
quit_without_saving() {
  question_after Escape
  answer n
  wait_exit "after No"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after No: expected 0, saw $EXIT_STATUS
$(editor_logs)"
  recovery_absent "after No"
}

# open_file_unsaved NAME: Ctrl+O asks first; No goes on to the open dialog.
open_file_unsaved() {
  question_after ctrl+o
  answer n
  poll "$T_DIALOG" window_titled "Open Brisoka Map" || fail "No: no open dialog
$(editor_logs)"
  point_at_dialog
  dialog_enter "Open Brisoka Map" "$1"
}

scenario_open() {
  lay_out "$DATA"
  "${CHECK[@]}" mapfile "$DATA/maps/pattern.bkm" --pattern || fail "cannot write the pattern map"
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  open_file pattern.bkm
  local ops="map:$DATA/maps/pattern.bkm;"
  expect "the opened pattern in the view" --view 0,0 --ops "$ops" --preview 4 --background --label
  press_until Down "the pattern scrolls" --view 0,16 --ops "$ops"
  # The example map, made by the Linux build (make_assets), opens the same.
  open_file example.bkm
  expect "the example map made on Linux" --view 0,16 --ops "map:$DATA/maps/example.bkm;" --preview 4
  quit_editor
}

open_bad() {
  local name="$1" ops="$2"
  open_file_unsaved "$name"
  poll "$T_DIALOG" window_titled "Map Load Error" || fail "$name: no message box \"Map Load Error\"
$(editor_logs)"
  point_at_dialog
  sleep 0.3
  xdotool key Return
  poll "$T_DIALOG" window_gone "Map Load Error" || fail "$name: Return did not close the message box"
  point $((WIN_X + 900)) $((WIN_Y + 700))
  expect "$name: the map is unchanged" --view 0,0 --ops "$ops" --preview 4 --background
}

scenario_badmap() {
  lay_out "$DATA"
  "${CHECK[@]}" mapfile "$DATA/maps/badversion.bkm" --pattern --version 2
  "${CHECK[@]}" mapfile "$DATA/maps/short.bkm" --length 11
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local ops=""
  click 60 60 1; ops+="paint:0,0,4;"
  click 300 400 1; ops+="paint:7,10,4;"
  expect "two painted cells" --view 0,0 --ops "$ops"
  open_bad badversion.bkm "$ops"
  open_bad short.bkm "$ops"
  click 100 60 1; ops+="paint:1,0,4;"
  expect "a click after the message boxes paints cell (1, 0)" --view 0,0 --ops "$ops"
  quit_without_saving
  maps_hold "badversion.bkm example.bkm short.bkm "
}

# check_export OPS: maps/level.txt holds the cells OPS make, in text mode:
# every line ends in CR LF, and no CR stands alone.
check_export() {
  python3 - "$DATA/maps/level.txt" "$DATA/level-lf.txt" <<'PY' || fail "export: line ends are not CR LF"
import sys
data = open(sys.argv[1], "rb").read()
lines = data.count(b"\n")
if lines == 0 or data.count(b"\r\n") != lines or data.count(b"\r") != lines:
    sys.exit("%d line feeds, %d CR LF pairs, %d CRs" % (lines, data.count(b"\r\n"), data.count(b"\r")))
open(sys.argv[2], "wb").write(data.replace(b"\r\n", b"\n"))
PY
  "${CHECK[@]}" checkexport "$DATA/level-lf.txt" --ops "$1" --what "maps/level.txt" || fail "export"
  rm -f "$DATA/level-lf.txt"
}

# The replace question: a second window with the dialog's own title.
prompt_there() {
  PROMPT=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$DIALOG" | head -n 1)
  [ -n "$PROMPT" ]
}

prompt_gone() {
  ! xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$PROMPT"
}

# replace_question_after KEY TITLE: KEY in the dialog brings up the question;
# the pointer goes onto it.
replace_question_after() {
  step "$1 in \"$2\": the replace question"
  xdotool key "$1"
  poll "$T_DIALOG" prompt_there "$2" || fail "$1: no replace question over \"$2\"
$(editor_logs)"
  local dialog="$DIALOG"
  DIALOG="$PROMPT"
  point_at_dialog
  DIALOG="$dialog"
  sleep 0.3
}

scenario_export() {
  lay_out "$DATA"
  "${CHECK[@]}" mapfile "$DATA/maps/source.bkm" --pattern --set 3,0,-1 --set 10,5,123 --set 63,80,7
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  open_file source.bkm
  local ops="map:$DATA/maps/source.bkm;"
  click 60 60 1; ops+="paint:0,0,4;"
  expect "cell (0, 0) painted over the opened map" --view 0,0 --ops "$ops"
  command_until_dialog ctrl+e "Export Brisoka Map"
  dialog_enter "Export Brisoka Map" level
  poll "$T_DIALOG" file_there "$DATA/maps/level.txt" || fail "export: no maps/level.txt appeared"
  sleep 0.2
  check_export "$ops"
  maps_hold "example.bkm level.txt source.bkm "

  # The same name again: the save dialog's replace question (a box with the
  # dialog's title). No keeps the dialog and the file; Yes replaces it.
  click 100 60 1; ops+="paint:1,0,4;"
  expect "cell (1, 0) painted" --view 0,0 --ops "$ops"
  local before
  before=$(md5sum <"$DATA/maps/level.txt")
  command_until_dialog ctrl+e "Export Brisoka Map"
  sleep 0.3
  xdotool type --delay 20 level
  replace_question_after Return "Export Brisoka Map"
  xdotool key n
  poll "$T_DIALOG" prompt_gone "Export Brisoka Map" || fail "No did not close the replace question"
  window_titled "Export Brisoka Map" || fail "No closed the export dialog too"
  [ "$(md5sum <"$DATA/maps/level.txt")" = "$before" ] || fail "No: maps/level.txt changed"
  point_at_dialog
  replace_question_after Return "Export Brisoka Map"
  xdotool key y
  poll "$T_DIALOG" window_gone "Export Brisoka Map" || fail "Yes did not close the export dialog"
  point $((WIN_X + 900)) $((WIN_Y + 700))
  poll "$T_DIALOG" eval '[ "$(md5sum <"$DATA/maps/level.txt")" != "$before" ]' \
    || fail "Yes: maps/level.txt was not replaced"
  sleep 0.2
  check_export "$ops"
  maps_hold "example.bkm level.txt source.bkm "
  # An export saves no map: Escape asks, and Yes saves before the end.
  question_after Escape
  answer Return
  poll "$T_DIALOG" window_titled "Save Brisoka Map" || fail "Yes: no save dialog
$(editor_logs)"
  point_at_dialog
  sleep 0.3
  xdotool type --delay 20 kept
  xdotool key Return
  wait_exit "after Yes and a save"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after Yes and a save: expected 0, saw $EXIT_STATUS
$(editor_logs)"
  check_saved_map "$DATA/maps/kept.bkm" "$ops"
  maps_hold "example.bkm kept.bkm level.txt source.bkm "
}

scenario_close() {
  lay_out "$DATA"
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  quit_editor

  # The close box of the window's frame.
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local box
  box="$(probe closebox "$TITLE")" || fail "no close box on the editor's frame"
  step "click the close box at $box"
  xdotool mousemove ${box% *} ${box#* } sleep 0.05 click 1
  wait_exit "after the close box"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after the close box: expected 0, saw $EXIT_STATUS
$(editor_logs)"

  # Without its tileset the editor reports, shows the box, and ends with 3
  # once the box is closed.
  rm "$DATA/tiles/worldtile.png"
  RUN=$((RUN + 1))
  step "start the editor without its tileset"
  (cd "$DATA" && exec wine "$BIN/winrun.exe" --timeout "$T_RUN" mapeditor.exe) </dev/null \
    >"$E2E_OUT/editor$RUN.out" 2>"$E2E_OUT/editor$RUN.err" &
  EDITOR_PID=$!
  poll "$T_START" window_titled "Fatal Error" || fail "missing tileset: no \"Fatal Error\" box
$(editor_logs)"
  point_at_dialog
  sleep 0.3
  xdotool key Return
  wait_exit "missing tileset"
  [ "$EXIT_STATUS" -eq 3 ] || fail "missing tileset: expected exit code 3, saw $EXIT_STATUS
$(editor_logs)"
  grep -qF "Error loading tileset image - Tileset::init()" "$E2E_OUT/editor$RUN.err" \
    || fail "missing tileset: expected the report on standard error
$(editor_logs)"
  window_titled "Fatal Error" && fail "missing tileset: the box is still there"
  return 0
}

# Started from a folder without its data (a shortcut, a file manager), the
# editor takes tiles\ and images\ from beside mapeditor.exe; with the
# tileset in neither folder, the box names both and what each lacks.
scenario_beside() {
  local program="$WORK/program"
  lay_out "$program"
  DATA="$WORK/elsewhere"
  mkdir -p "$DATA"
  EXE="$(winepath -w "$program/mapeditor.exe" 2>/dev/null | tr -d '\r')"
  [ -n "$EXE" ] || fail "winepath cannot name $program/mapeditor.exe"
  start_editor
  expect "first frame, from the data beside the program" "${START_VIEW[@]}"
  quit_editor

  rm "$program/tiles/worldtile.png"
  RUN=$((RUN + 1))
  step "start the editor with the tileset in neither folder"
  (cd "$DATA" && exec wine "$BIN/winrun.exe" --timeout "$T_RUN" "$EXE") </dev/null \
    >"$E2E_OUT/editor$RUN.out" 2>"$E2E_OUT/editor$RUN.err" &
  EDITOR_PID=$!
  poll "$T_START" window_titled "Fatal Error" || fail "no tileset anywhere: no \"Fatal Error\" box
$(editor_logs)"
  point_at_dialog
  sleep 0.3
  xdotool key Return
  wait_exit "no tileset anywhere"
  [ "$EXIT_STATUS" -eq 3 ] || fail "no tileset anywhere: expected exit code 3, saw $EXIT_STATUS
$(editor_logs)"
  local want
  for want in "elsewhere (no tiles/worldtile.png, no images/UIBackground.bmp)" \
    "and beside the program in " "program (no tiles/worldtile.png)" \
    "Error loading tileset image - Tileset::init()"; do
    tr -d '\r' <"$E2E_OUT/editor$RUN.err" | grep -qF "$want" \
      || fail "no tileset anywhere: expected \"$want\" in the report
$(editor_logs)"
  done
}

# A folder named in Cyrillic and Greek: the ANSI calls take it when the
# manifest's UTF-8 code page is in force.
scenario_utf8() {
  local acp
  acp="$(probe acp)"
  if [ "$acp" != "65001" ]; then
    echo "note: this Wine runs the program with code page $acp, not UTF-8 (65001): nothing to test"
    exit 77
  fi
  DATA="$WORK/Уровни Ωμέγα"
  lay_out "$DATA"
  start_editor
  paint_and_save
  quit_editor
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  open_file painted.bkm
  expect "the map saved in the non-Latin folder opens again" --view 0,0 --ops "map:$DATA/maps/painted.bkm;" \
    --preview 4
  quit_editor
}

# Chords at xdotool's speed (../e2e/quick_chords.sh). Each dialog has
# come once before the counted ones, so that the wait for it is short.
dialog_came() {
  poll 8 window_titled "$1"
}

close_dialog() {
  point_at_dialog
  sleep 0.3
  xdotool key Escape
  poll "$T_DIALOG" window_gone "$1" || fail "Escape did not close \"$1\""
  point $((WIN_X + 900)) $((WIN_Y + 700))
}

# The recovery file under the local application data survives the
# editor's end by TerminateProcess, and the next start restores it.
scenario_recovery() {
  lay_out "$DATA"
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local ops="paint:0,0,4;"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "$ops"
  step "a recovery file in $RECOVERY"
  poll 15 recovery_holds "$ops" || fail "no recovery file with the painted cell in $RECOVERY"
  step "the editor ended by taskkill /F"
  timeout 20 wine taskkill /F /IM mapeditor.exe </dev/null >/dev/null 2>&1
  wait "$EDITOR_PID" 2>/dev/null
  EDITOR_PID=""
  recovery_holds "$ops" || fail "the recovery file went with the editor"

  start_editor
  poll "$T_DIALOG" window_titled "$QUESTION" || fail "no restore question at start-up
$(editor_logs)"
  point_at_dialog
  sleep 0.3
  answer Return
  expect "the restored cell" --view 0,0 --ops "$ops" --preview 4 --background
  quit_without_saving
}

scenario_chords() {
  lay_out "$DATA"
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local keys=(ctrl+s ctrl+o ctrl+e) titles=("Save Brisoka Map" "Open Brisoka Map" "Export Brisoka Map") i
  for i in 0 1 2; do
    command_until_dialog "${keys[i]}" "${titles[i]}"
    close_dialog "${titles[i]}"
  done
  chord_rounds 5 20
  quit_without_saving
}

# The artist saves the tileset while the editor runs (a change notice from
# Wine's directory watch): a recoloured picture renamed over the old one
# shows in the view and the preview, the cells unchanged; a half-written one
# keeps the tiles and is told along the view's bottom until the old picture
# is written again.
scenario_reload() {
  lay_out "$DATA"
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local ops="paint:0,0,4;paint:3,2,4;" negated="$E2E_OUT/negated"
  click 60 60 1
  click 160 130 1
  expect "two painted cells" --view 0,0 --ops "$ops" --preview 4
  mkdir -p "$negated/tiles"
  cp -r "$ASSETS/images" "$negated/"
  convert "$ASSETS/tiles/worldtile.png" -channel RGB -negate +channel PNG32:"$negated/tiles/worldtile.png" \
    || fail "ImageMagick cannot recolour the tileset"
  step "a recoloured tileset written beside the old one and renamed over it"
  cp "$negated/tiles/worldtile.png" "$DATA/tiles/worldtile.png.part"
  mv -f "$DATA/tiles/worldtile.png.part" "$DATA/tiles/worldtile.png"
  expect "the recoloured tiles in the view and the preview" --assets "$negated" --view 0,0 --ops "$ops" \
    --preview 4 --background --label
  step "a half-written tileset"
  head -c 3000 "$ASSETS/tiles/worldtile.png" >"$DATA/tiles/worldtile.png"
  expect "the recoloured tiles kept, and the strip saying why" --assets "$negated" --view 0,0 --ops "$ops" \
    --preview 4 --problem-strip
  step "the old tileset written again"
  cp "$ASSETS/tiles/worldtile.png" "$DATA/tiles/worldtile.png"
  expect "the bundled tiles again, the strip gone" "${START_VIEW[@]}" --ops "$ops"
  quit_without_saving
}

case "$SCENARIO" in
  start | paint | scroll | open | badmap | export | close | utf8 | chords | reload | beside | recovery) ;;
  *) fail "unknown scenario '$SCENARIO'" ;;
esac
"scenario_$SCENARIO"
echo "windows editor $SCENARIO: all checks passed"
