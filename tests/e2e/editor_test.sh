#!/usr/bin/env bash
# The editor on a private X server, driven like a person drives it: real
# mouse clicks and key presses through XTest (xdotool), the real GTK file
# dialogs, and screenshots of the root window compared with what the editor
# should show (worked out by editor_check.py from the bundled tileset and
# background).
#
#   editor_test.sh SCENARIO MAPEDITOR OUTDIR [CLOSE_REQUEST]
#
# SCENARIO is one of: start paint scroll open badmap export close question
# undo recovery tools navigate scale zoom blocks chords startmap reload beside. Each run works in a fresh folder with tiles/, images/
# and maps/example.bkm copied from assets/ (nothing else of maps/, so files a
# designer left there change nothing). Screenshots and logs stay in OUTDIR when a check fails.
#
# JOV_BKMTOOL names bkmtool (default: beside MAPEDITOR), which renders the
# maps the zoom scenario compares the whole-map view with.
# JOV_E2E_WRAPPER, when set, is put in front of the editor's command line
# (e.g. "valgrind --error-exitcode=1 --suppressions=tests/e2e/valgrind.supp");
# JOV_E2E_TIME_SCALE multiplies every timeout (10 is enough for valgrind).
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SCENARIO="${1:?usage: editor_test.sh SCENARIO MAPEDITOR OUTDIR [CLOSE_REQUEST]}"
EDITOR="${2:?usage: editor_test.sh SCENARIO MAPEDITOR OUTDIR [CLOSE_REQUEST]}"
E2E_OUT="${3:?usage: editor_test.sh SCENARIO MAPEDITOR OUTDIR [CLOSE_REQUEST]}"
CLOSE_REQUEST="${4:-}"
source "$HERE/xvfb.sh"
source "$HERE/quick_chords.sh"
source "$HERE/recovery_files.sh"

ASSETS="$(cd "$HERE/../../assets" && pwd)"
CHECK=(python3 "$HERE/editor_check.py")
TITLE="Brisoka Level Ed - v.1 (BETA)"
TITLE_RE='^Brisoka Level Ed - v\.1 \(BETA\)$'
read -ra WRAPPER <<<"${JOV_E2E_WRAPPER:-}"
SCALE="${JOV_E2E_TIME_SCALE:-1}"

# Seconds scaled for slow runs (never below the base value).
scaled() {
  awk -v t="$1" -v s="$SCALE" 'BEGIN { v = t * s; if (v < t) v = t; printf "%.2f", v }'
}
T_START=$(scaled 15)   # window up
# First frame drawn once the window is up: a cold start (fresh font caches,
# libraries read from disk for the first time) takes seconds; the frame is
# still compared pixel for pixel, so waiting longer lets no wrong one pass.
T_FIRST=$(scaled 20)
T_SHOW=$(scaled 3)     # one key press or click shows on the screen
T_DIALOG=$(scaled 10)  # a dialog appears, closes, a file is written
T_EXIT=$(scaled 10)    # the program ends

[ -x "$EDITOR" ] || fail "no editor at $EDITOR"
EDITOR="$(cd "$(dirname "$EDITOR")" && pwd)/$(basename "$EDITOR")"
rm -rf "$E2E_OUT"
mkdir -p "$E2E_OUT"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/jov-e2e-$SCENARIO.XXXXXX")"
cp -r "$ASSETS/tiles" "$ASSETS/images" "$WORK/"
mkdir "$WORK/maps"
cp "$ASSETS/maps/example.bkm" "$WORK/maps/"
# The editors' per-user state (their recovery files) in a folder of the run's.
STATE="$(mktemp -d "${TMPDIR:-/tmp}/jov-e2e-$SCENARIO-state.XXXXXX")"
export XDG_STATE_HOME="$STATE"
RECOVERY="$STATE/brisoka-level-ed/recovery"

# A failure keeps a screenshot of the whole screen as it was.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && import -window root -depth 8 "$E2E_OUT/failed.ppm" 2>/dev/null; then
    python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import editor_check as e; e.write_png_from_ppm(sys.argv[2], sys.argv[3])' \
      "$HERE" "$E2E_OUT/failed.ppm" "$E2E_OUT/failed.png" && rm -f "$E2E_OUT/failed.ppm"
    echo "screen at the failure: $E2E_OUT/failed.png" >&2
  fi
  exit 1
}

# On failure the working folder is kept beside the screenshots.
finish() {
  local status=$?
  e2e_cleanup
  if [ $status -eq 0 ]; then
    rm -rf "$WORK" "$STATE" "$E2E_OUT"
  else
    rm -rf "$E2E_OUT/work" "$E2E_OUT/state"
    mv "$WORK" "$E2E_OUT/work" 2>/dev/null || true
    mv "$STATE" "$E2E_OUT/state" 2>/dev/null || true
    echo "kept: $E2E_OUT (screenshots, logs, the working folder in work/, the state in state/)" >&2
  fi
  exit $status
}
trap finish EXIT

T0=$(date +%s%3N)
# A line per step, with the seconds since the start, for the log.
step() {
  local now=$(( $(date +%s%3N) - T0 ))
  printf '[%3d.%02d s] %s\n' $((now / 1000)) $((now % 1000 / 10)) "$*"
}

# Like wait_until, for fractional seconds.
poll() {
  local seconds="$1"; shift
  local deadline=$(( $(date +%s%3N) + $(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1000 }') ))
  while :; do
    "$@" && return 0
    [ "$(date +%s%3N)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# --- The editor process ---------------------------------------------------

RUN=0
EDITOR_PID=""
WID=""
EDITOR_ARGS=()  # the editor's command line
LAUNCH=()       # when set, the command that starts the editor instead of it

editor_running() {
  [ -n "$EDITOR_PID" ] && kill -0 "$EDITOR_PID" 2>/dev/null
}

editor_logs() {
  echo "--- editor stdout:"; cat "$E2E_OUT/editor$RUN.out" 2>/dev/null
  echo "--- editor stderr:"; cat "$E2E_OUT/editor$RUN.err" 2>/dev/null
}

find_window() {
  WID=$(xdotool search --onlyvisible --name "$TITLE_RE" 2>/dev/null | head -n 1)
  [ -n "$WID" ]
}

# Starts the editor in the working folder, waits for its window and gives it
# the focus (no window manager does that here).
start_editor() {
  RUN=$((RUN + 1))
  step "start the editor"
  local command=("$EDITOR")
  [ ${#LAUNCH[@]} -eq 0 ] || command=("${LAUNCH[@]}")
  (cd "${START_DIR:-$WORK}" && exec "${WRAPPER[@]}" "${command[@]}" "${EDITOR_ARGS[@]}") >"$E2E_OUT/editor$RUN.out" 2>"$E2E_OUT/editor$RUN.err" &
  EDITOR_PID=$!
  track_pid "$EDITOR_PID"
  poll "$T_START" find_window \
    || fail "no window titled \"$TITLE\" appeared within $T_START s$(editor_running || echo " (the editor exited)")
$(editor_logs)"
  read -r WIN_X WIN_Y WIN_W WIN_H < <(xwininfo -id "$WID" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }')
  # The editor's window gets the focus; a dialog of the editor's that is up
  # already (the restore question at start) keeps it or gets it back.
  xdotool windowfocus --sync "$WID" 2>/dev/null || fail "cannot give the editor window the focus"
  if other_window_shown; then
    xdotool windowfocus --sync "$BOX_ID" 2>/dev/null || true
  fi
}

# Waits for the editor to end; EXIT_STATUS is its exit code.
wait_exit() {
  local what="$1"
  poll "$T_EXIT" eval '! editor_running' \
    || fail "$what: the editor still runs $T_EXIT s later
$(editor_logs)"
  EXIT_STATUS=0
  wait "$EDITOR_PID" || EXIT_STATUS=$?
  EDITOR_PID=""
}

# Escape ends the program with exit code 0.
quit_editor() {
  xdotool key Escape
  wait_exit "after Escape"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after Escape: expected 0, saw $EXIT_STATUS
$(editor_logs)"
}

# --- Looking at the screen ------------------------------------------------

SHOT=0
# expect WHAT [editor_check.py expect options]: waits (bounded, T_SHOW or
# EXPECT_TIMEOUT) until a screenshot shows it; the report says what was
# expected and what was seen.
expect() {
  local what="$1"; shift
  SHOT=$((SHOT + 1))
  step "$what"
  editor_running || fail "$what: the editor is no longer running
$(editor_logs)"
  "${CHECK[@]}" expect --assets "$ASSETS" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
    --what "$what" --timeout "${EXPECT_TIMEOUT:-$T_SHOW}" "$@" || fail "$what (screenshot $SHOT)"
}

# expect_first WHAT [options]: the first frame after a start, with T_FIRST.
expect_first() {
  EXPECT_TIMEOUT="$T_FIRST" expect "$@"
}

# press KEY or press MODIFIERS+KEY (ctrl+s, ctrl+shift+z). The modifiers are
# held from before the key goes down until after it is up and the editor has
# looked at the keyboard, as a person's fingers do: the editor reads the keys
# once per frame, and a chord typed within a few milliseconds can fall across
# two readings.
HOLD=$(awk -v t="$(scaled 0.1)" 'BEGIN { printf "%.2f", (t > 1 ? 1 : t) }')
press() {
  case "$1" in
    *+*)
      local modifiers="${1%+*}"
      xdotool keydown "$modifiers" sleep 0.05 key "${1##*+}" sleep "$HOLD" keyup "$modifiers" ;;
    *) xdotool key "$1" ;;
  esac
}

# press_until KEYS WHAT [expect options]: presses the keys and waits for the
# screen to show the result. The repeat delays can swallow a press that comes
# too soon after the last one, so a press is repeated (at most three times);
# the result is checked exactly, so a press that acted twice shows.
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

# click X Y BUTTON: a click at client (X, Y).
click() {
  xdotool mousemove --sync $((WIN_X + $1)) $((WIN_Y + $2)) click "$3"
}

# --- Dialogs -------------------------------------------------------------

focused_name_is() {
  local id name
  id=$(xdotool getwindowfocus 2>/dev/null) || return 1
  name=$(xdotool getwindowname "$id" 2>/dev/null) || return 1
  [ "$name" = "$1" ] && [ "$id" != "$WID" ] && DIALOG="$id"
}

# command_until_dialog KEYS TITLE: presses KEYS (Ctrl+O/S/E) until the dialog
# titled TITLE has the focus.
command_until_dialog() {
  local keys="$1" title="$2" attempt
  step "$keys: dialog \"$title\""
  for attempt in 1 2 3; do
    press "$keys"
    if poll "$T_DIALOG" focused_name_is "$title"; then
      [ $attempt -eq 1 ] || echo "note: \"$title\" took $attempt presses of $keys"
      return 0
    fi
    editor_running || break
    step "no dialog yet; focus on $(xdotool getwindowfocus 2>/dev/null); visible: $(xdotool search --onlyvisible --name . 2>/dev/null | tr '\n' ' ')"
  done
  fail "$keys: no dialog \"$title\" got the focus
$(editor_logs)"
}

focus_is_editor() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WID" ]
}

window_gone() {
  ! xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -qx "$DIALOG"
}

# Once a dialog has closed the editor window has the focus again.
expect_focus_back() {
  poll "$T_DIALOG" focus_is_editor \
    || fail "$1: the editor window did not get the focus back (focus on $(xdotool getwindowfocus 2>/dev/null))"
}

# dialog_type_name KEYS TITLE NAME: the save or export dialog, a name typed
# without extension, confirmed with Return.
dialog_type_name() {
  local keys="$1" title="$2" name="$3"
  command_until_dialog "$keys" "$title"
  xdotool type --delay 10 "$name"
  xdotool key Return
  expect_focus_back "$title"
}

# Escape with unsaved changes: the question, answered No; the end, with 0.
quit_discarding() {
  question_after Escape
  answer n yes
}

# open_file NAME [ask]: the open dialog, a name in the folder it starts in.
# With ask the map has unsaved changes: the question comes first, answered No.
open_file() {
  if [ "${2:-}" = ask ]; then
    question_after ctrl+o
    xdotool key n
    poll "$T_DIALOG" focused_name_is "Open Brisoka Map" || fail "No: no open dialog got the focus"
  else
    command_until_dialog "ctrl+o" "Open Brisoka Map"
  fi
  xdotool key ctrl+l
  xdotool type --delay 10 "$1"
  xdotool key Return
}

# save_checked NAME OPS: saved as maps/NAME.bkm through the save dialog, the
# file holding the cells OPS make.
save_checked() {
  dialog_type_name ctrl+s "Save Brisoka Map" "$1"
  poll "$T_DIALOG" file_there "$WORK/maps/$1.bkm" || fail "save: no maps/$1.bkm appeared"
  "${CHECK[@]}" checkmap "$WORK/maps/$1.bkm" --ops "$2" --what "maps/$1.bkm" || fail "saved map"
}

# open_at_start NAME: a start, its first frame, then maps/NAME opened.
open_at_start() {
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  open_file "$1"
  expect_focus_back "Open Brisoka Map"
}

file_there() {
  [ -f "$1" ]
}

maps_hold() {
  local want="$1" seen
  seen=$(cd "$WORK/maps" && ls -A | sort | tr '\n' ' ')
  [ "$seen" = "$want" ] || fail "maps/: expected the files [$want], saw [$seen]"
}

# --- Scenarios ------------------------------------------------------------

START_VIEW=(--view 0,0 --preview 4 --background --label)

window_title() {
  xwininfo -id "$WID" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p'
}

scenario_start() {
  start_editor
  [ "$WIN_W x $WIN_H" = "1024 x 768" ] || fail "client area: expected 1024 x 768, saw $WIN_W x $WIN_H"
  local title
  title=$(window_title)
  [ "$title" = "$TITLE" ] || fail "title: expected \"$TITLE\", saw \"$title\""
  # What a dock or task bar reads: the class the menu entry names, an icon.
  local class
  class=$(xprop -id "$WID" WM_CLASS)
  [ "$class" = 'WM_CLASS(STRING) = "brisoka-level-ed", "brisoka-level-ed"' ] || fail "window class: $class"
  # Read whole: xprop's picture of the icon is long, and a reader that stops
  # early makes it die of SIGPIPE, which pipefail reports as a failure.
  local icon
  icon=$(xprop -id "$WID" _NET_WM_ICON)
  [[ "${icon%%$'\n'*}" =~ ^_NET_WM_ICON\(CARDINAL\)\ =.*Icon\ \(64\ x\ 64\) ]] \
    || fail "no 64 x 64 icon on the window: $(head -n 2 <<<"$icon")"
  # The background around everything, tile 0 in every cell of the view, the
  # preview of tile 4 and the caption.
  expect_first "first frame: background, view of tile 0, preview of tile 4, caption" "${START_VIEW[@]}" \
    --not-preview 0 --save-as "$E2E_OUT/start.ppm"
  # Nothing changes while nobody does anything.
  expect "idle editor" "${START_VIEW[@]}" --caption-like "$E2E_OUT/start.ppm"
  quit_editor
}

scenario_paint() {
  start_editor
  expect_first "first frame" "${START_VIEW[@]}" --save-as "$E2E_OUT/tile4.ppm"
  local ops=""
  # Left of and above the view nothing is painted: cells (0, 7) and (7, 0),
  # where a careless sum would put these, stay ground. Then client (60, 60)
  # is in cell (0, 0); (643, 717), the view's last pixel, in cell (18, 20).
  click 49 300 1
  click 300 49 1
  click 60 60 1; ops+="paint:0,0,4;"
  expect "clicks at (49, 300) and (300, 49) paint nothing, one at (60, 60) tile 4 into cell (0, 0)" \
    --view 0,0 --ops "$ops" --preview 4
  click 643 717 1; ops+="paint:18,20,4;"
  expect "left click at (643, 717) paints cell (18, 20)" --view 0,0 --ops "$ops"
  press_until space "Space selects tile 5" --view 0,0 --ops "$ops" --preview 5 --label \
    --caption-unlike "$E2E_OUT/tile4.ppm" --save-as "$E2E_OUT/tile5.ppm"
  click 200 300 1; ops+="paint:4,7,5;"
  expect "left click at (200, 300) paints tile 5 into cell (4, 7)" --view 0,0 --ops "$ops" --preview 5
  click 60 60 3; ops+="paint:0,0,0;"
  expect "right click at (60, 60) paints tile 0 over cell (0, 0)" --view 0,0 --ops "$ops" --preview 5
  press_until shift+space "Shift+Space selects tile 4 again" --view 0,0 --ops "$ops" --preview 4 \
    --caption-like "$E2E_OUT/tile4.ppm" --caption-unlike "$E2E_OUT/tile5.ppm"
  # Right of the view, over the preview: column 20, row 1, not in sight.
  click 700 100 1; ops+="paint:20,1,4;"
  expect "left click at (700, 100) leaves the screen as it was" "${START_VIEW[@]}" --ops "$ops" \
    --caption-like "$E2E_OUT/tile4.ppm"

  save_checked painted "$ops"
  maps_hold "example.bkm painted.bkm "
  expect "after the save dialog" "${START_VIEW[@]}" --ops "$ops"
  quit_editor
}

scenario_scroll() {
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  local ops=""
  click 120 150 1; ops+="paint:2,3,4;"
  expect "a marker in cell (2, 3)" --view 0,0 --ops "$ops"
  press_until Down "Down scrolls the view 16 pixels down" --view 0,16 --ops "$ops" --background
  press_until Right "Right scrolls the view 16 pixels right" --view 16,16 --ops "$ops" --background

  # Held down together the two keys take turns until both limits are reached
  # (121 steps down, 91 across); held on, the view stays there.
  xdotool keydown Down
  xdotool keydown Right
  SHOT=$((SHOT + 1))
  "${CHECK[@]}" expect --assets "$ASSETS" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
    --what "holding Down and Right reaches scroll (1453, 1923)" --timeout "$(scaled 25)" \
    --view 1453,1923 --ops "$ops"
  local reached=$?
  [ $reached -ne 0 ] || sleep 0.5
  xdotool keyup Right
  xdotool keyup Down
  [ $reached -eq 0 ] || fail "holding Down and Right (screenshot $SHOT)"
  expect "the view stays at the limits" --view 1453,1923 --ops "$ops" --background --preview 4

  # Cell (63, 80) starts at canvas (2016, 2560), client (613, 687) now.
  click 630 700 1; ops+="paint:63,80,4;"
  expect "a click at (630, 700) paints the bottom-right cell (63, 80)" --view 1453,1923 --ops "$ops"
  click 50 50 1; ops+="paint:45,60,4;"
  expect "a click at (50, 50) paints cell (45, 60)" --view 1453,1923 --ops "$ops"
  press_until Up "Up scrolls back 16 pixels" --view 1453,1907 --ops "$ops"
  press_until Left "Left scrolls back 16 pixels" --view 1437,1907 --ops "$ops"

  save_checked scrolled "$ops"
  expect "after the save dialog" --view 1437,1907 --ops "$ops" --background --preview 4
  quit_editor
}

scenario_open() {
  # Every tile number, partly transparent ones over the ground included.
  "${CHECK[@]}" mapfile "$WORK/maps/pattern.bkm" --pattern || fail "cannot write the pattern map"
  open_at_start pattern.bkm
  local ops="map:$WORK/maps/pattern.bkm;"
  expect "the opened pattern in the view" --view 0,0 --ops "$ops" --preview 4 --background --label
  press_until Down "the pattern scrolls" --view 0,16 --ops "$ops"
  # A partly transparent tile painted over another leaves both in sight.
  local tile
  for tile in 3 2 1 0 55; do
    press_until shift+space "Shift+Space selects tile $tile" --view 0,16 --ops "$ops" --preview $tile
  done
  click 60 60 1; ops+="paint:0,0,55;"
  expect "tile 55 painted over the loaded cell (0, 0)" --view 0,16 --ops "$ops" --preview 55
  quit_discarding
}

# Opens a file whose header is wrong: the message box comes, Return closes it,
# and the map stays as it was.
open_bad() {
  local name="$1" ops="$2"
  open_file "$name" ask
  poll "$T_DIALOG" focused_name_is "Map Load Error" \
    || fail "$name: no message box \"Map Load Error\" got the focus (windows: $(xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do printf '"%s" ' "$(xdotool getwindowname "$id")"; done))"
  xdotool search --onlyvisible --name '^Map Load Error$' 2>/dev/null | grep -qx "$DIALOG" \
    || fail "$name: the message box is not a visible window titled \"Map Load Error\""
  xdotool key Return
  poll "$T_DIALOG" window_gone '^Map Load Error$' || fail "$name: Return did not close the message box"
  expect_focus_back "Map Load Error"
  expect "$name: the map is unchanged" --view 0,0 --ops "$ops" --preview 4 --background
}

scenario_badmap() {
  "${CHECK[@]}" mapfile "$WORK/maps/badversion.bkm" --pattern --version 2
  "${CHECK[@]}" mapfile "$WORK/maps/badsize.bkm" --pattern --datasize 20740
  "${CHECK[@]}" mapfile "$WORK/maps/short.bkm" --length 11
  start_editor
  expect_first "first frame" "${START_VIEW[@]}" --save-as "$E2E_OUT/tile4.ppm"
  local ops=""
  click 60 60 1; ops+="paint:0,0,4;"
  click 300 400 1; ops+="paint:7,10,4;"
  expect "two painted cells" --view 0,0 --ops "$ops"
  open_bad badversion.bkm "$ops"
  open_bad badsize.bkm "$ops"
  open_bad short.bkm "$ops"
  # Still at work.
  press_until space "Space after the message boxes selects tile 5" --view 0,0 --ops "$ops" --preview 5 \
    --caption-unlike "$E2E_OUT/tile4.ppm"
  click 100 60 1; ops+="paint:1,0,5;"
  expect "a click after the message boxes paints cell (1, 0)" --view 0,0 --ops "$ops" --preview 5
  quit_discarding
}

scenario_export() {
  # The pattern with numbers of one, two and three digits and a negative one.
  "${CHECK[@]}" mapfile "$WORK/maps/source.bkm" --pattern --set 3,0,-1 --set 10,5,123 --set 63,80,7 \
    --set 0,1,42
  open_at_start source.bkm
  local ops="map:$WORK/maps/source.bkm;"
  expect "the opened map in the view" --view 0,0 --ops "$ops" --preview 4
  click 60 60 1; ops+="paint:0,0,4;"
  expect "cell (0, 0) painted" --view 0,0 --ops "$ops"

  dialog_type_name ctrl+e "Export Brisoka Map" level
  poll "$T_DIALOG" file_there "$WORK/maps/level.txt" || fail "export: no maps/level.txt appeared"
  "${CHECK[@]}" checkexport "$WORK/maps/level.txt" --ops "$ops" --what "maps/level.txt" || fail "export"
  maps_hold "example.bkm level.txt source.bkm "

  # The same name again: replaced once the replace question says so.
  click 100 60 1; ops+="paint:1,0,4;"
  expect "cell (1, 0) painted" --view 0,0 --ops "$ops"
  command_until_dialog ctrl+e "Export Brisoka Map"
  xdotool type --delay 10 level
  xdotool key Return
  poll "$T_DIALOG" focused_name_is "Replace File" || fail "export over level.txt: no replace question got the focus"
  xdotool key Return
  expect_focus_back "Replace File"
  exported_again() {
    "${CHECK[@]}" checkexport "$WORK/maps/level.txt" --ops "$ops" 2>/dev/null
  }
  poll "$T_DIALOG" exported_again || {
    "${CHECK[@]}" checkexport "$WORK/maps/level.txt" --ops "$ops" --what "maps/level.txt, exported again"
    fail "second export over the same name"
  }
  maps_hold "example.bkm level.txt source.bkm "
  expect "after the export dialog" --view 0,0 --ops "$ops" --preview 4 --background
  quit_discarding
}

# The painting tools: palette, picker, fast strokes, fill and its undo, the
# wheel, the status line.
scenario_tools() {
  # A closed ring of tile 7 around cells (11..13, 11..13).
  local ring="" c r
  for c in 10 11 12 13 14; do ring+=" --set $c,10,7 --set $c,14,7"; done
  for r in 11 12 13; do ring+=" --set 10,$r,7 --set 14,$r,7"; done
  # shellcheck disable=SC2086
  "${CHECK[@]}" mapfile "$WORK/maps/ring.bkm" $ring || fail "cannot write the ring map"
  "${CHECK[@]}" mapfile "$WORK/maps/bad.bkm" --length 11
  cp "$WORK/maps/ring.bkm" "$E2E_OUT/ring-original.bkm"
  start_editor
  expect "first frame" "${START_VIEW[@]}" --save-as "$E2E_OUT/tile4.ppm"

  # A bad map: the error box shows the error icon (red pixels in the box).
  open_file bad.bkm
  poll "$T_DIALOG" focused_name_is "Map Load Error" || fail "bad.bkm: no message box \"Map Load Error\""
  sleep 0.3
  import -window "$DIALOG" -depth 8 "$E2E_OUT/box.ppm" 2>/dev/null || fail "no screenshot of the message box"
  local red
  red=$(python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
pixels = data.split(maxsplit=4)[4]
print(sum(1 for i in range(0, len(pixels) - 2, 3)
          if pixels[i] > 150 and pixels[i + 1] < 90 and pixels[i + 2] < 90))' "$E2E_OUT/box.ppm")
  step "the error box holds $red red pixels"
  [ "$red" -ge 100 ] || fail "the \"Map Load Error\" box shows no error icon ($red red pixels)"
  xdotool key Return
  poll "$T_DIALOG" window_gone '^Map Load Error$' || fail "Return did not close the message box"
  expect_focus_back "Map Load Error"

  open_file ring.bkm
  expect_focus_back "Open Brisoka Map"
  local ops="map:$WORK/maps/ring.bkm;"
  expect "the ring map in the view" --view 0,0 --ops "$ops" --preview 4 --save-as "$E2E_OUT/opened.ppm"

  press_until Tab "Tab shows the palette over the view" --palette --preview 4
  # Tile 23: column 7, row 2 of the 8-tile-wide tileset.
  click $((50 + 2 + 7 * 34 + 16)) $((50 + 2 + 2 * 34 + 16)) 1
  expect "a click on tile 23 selects it and shuts the palette" --view 0,0 --ops "$ops" --preview 23 \
    --caption-separated "$E2E_OUT/tile4.ppm"

  # Across 18 cells of row 0: the press and six moves within 0.1 s, ending
  # short of the right edge's scrolling zone (the view is at the top and
  # left limits already).
  local x
  xdotool mousemove --sync $((WIN_X + 60)) $((WIN_Y + 60)) mousedown 1
  for x in 140 236 332 428 524 610; do
    xdotool mousemove $((WIN_X + x)) $((WIN_Y + 60)) sleep 0.016
  done
  xdotool mouseup 1
  for c in $(seq 0 17); do ops+="paint:$c,0,23;"; done
  expect "a fast drag across 18 cells paints all of them" --view 0,0 --ops "$ops" --preview 23
  local painted="$ops"

  xdotool mousemove --sync $((WIN_X + 50 + 12 * 32 + 10)) $((WIN_Y + 50 + 12 * 32 + 10))
  press_until f "F fills the inside of the ring" --view 0,0 \
    --ops "$ops$(for c in 11 12 13; do for r in 11 12 13; do printf 'paint:%d,%d,23;' $c $r; done; done)"
  press_until ctrl+z "Ctrl+Z takes the fill back" --view 0,0 --ops "$painted"

  click $((50 + 10 * 32 + 10)) $((50 + 12 * 32 + 10)) 2
  expect "a middle click on the ring picks tile 7" --view 0,0 --ops "$painted" --preview 7

  xdotool click 5
  expect "a wheel notch scrolls the view 48 pixels down" --view 0,48 --ops "$painted" --preview 7 \
    --save-as "$E2E_OUT/before-save.ppm"

  # Saved under the name it was opened with, over the old file: the status
  # line reads as right after the opening, "ring.bkm" without the mark.
  command_until_dialog ctrl+s "Save Brisoka Map"
  xdotool type --delay 10 ring
  xdotool key Return
  poll "$T_DIALOG" focused_name_is "Replace File" || fail "save over ring.bkm: no replace question got the focus"
  xdotool key Return
  expect_focus_back "Replace File"
  saved_ring() {
    "${CHECK[@]}" checkmap "$WORK/maps/ring.bkm" --ops "${painted/#map:$WORK\/maps\/ring.bkm;/map:$E2E_OUT/ring-original.bkm;}" \
      --what "maps/ring.bkm, saved" 2>/dev/null
  }
  poll "$T_DIALOG" saved_ring || fail "maps/ring.bkm does not hold the ring with row 0 painted"
  expect "the status line names the saved file" --status-like "$E2E_OUT/opened.ppm" \
    --status-unlike "$E2E_OUT/before-save.ppm"
  quit_editor
}

# A shown window other than the editor's: a message box. The box is the
# dialog program's window, which may map before or after start_editor gives
# the editor's window the focus, so it is looked for by name, not by focus.
other_window_shown() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [ "$id" != "$WID" ] || continue
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    if [ -n "$name" ] && [ "$name" != "$TITLE" ]; then
      BOX_ID="$id"
      BOX_NAME="$name"
      return 0
    fi
  done
  return 1
}

box_or_exit() {
  other_window_shown || ! editor_running
}

scenario_close() {
  # Escape.
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  quit_editor

  # The window's close request, as a window manager's close button sends it.
  [ -x "$CLOSE_REQUEST" ] || fail "no close_request helper at '$CLOSE_REQUEST'"
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  "$CLOSE_REQUEST" "$WID" || fail "cannot send WM_DELETE_WINDOW to the editor window"
  wait_exit "after WM_DELETE_WINDOW"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after WM_DELETE_WINDOW: expected 0, saw $EXIT_STATUS
$(editor_logs)"

  # Without its tileset the editor stops with the report, after a message
  # box if it shows one.
  rm "$WORK/tiles/worldtile.png"
  start_editor
  BOX_NAME=""
  poll "$T_DIALOG" box_or_exit || fail "missing tileset: neither a message box nor an exit within $T_DIALOG s"
  if editor_running && [ -n "$BOX_NAME" ]; then
    echo "note: missing tileset: message box \"$BOX_NAME\""
    xdotool windowfocus --sync "$BOX_ID" 2>/dev/null || true
    xdotool key Return
  fi
  wait_exit "missing tileset"
  [ "$EXIT_STATUS" -ne 0 ] || fail "missing tileset: expected a non-zero exit code, saw 0"
  grep -qF "Error loading tileset image - Tileset::init()" "$E2E_OUT/editor$RUN.err" \
    || fail "missing tileset: expected \"Error loading tileset image - Tileset::init()\" on stderr
$(editor_logs)"
  echo "note: missing tileset: exit code $EXIT_STATUS"
}

# Started from a folder without its data (a shortcut, a file manager), the
# editor takes tiles/ and images/ from beside its executable; with the
# tileset in neither folder, the box names both and what each lacks.
scenario_beside() {
  local program="$WORK/program" elsewhere="$WORK/elsewhere"
  mkdir -p "$program" "$elsewhere"
  cp "$EDITOR" "$(dirname "$EDITOR")/jovdialogs" "$program/" || fail "cannot copy the editor into $program"
  mv "$WORK/tiles" "$WORK/images" "$WORK/maps" "$program/"
  EDITOR="$program/$(basename "$EDITOR")"
  START_DIR="$elsewhere"
  start_editor
  expect_first "first frame, from the data beside the program" "${START_VIEW[@]}"
  quit_editor

  rm "$program/tiles/worldtile.png"
  start_editor
  BOX_NAME=""
  poll "$T_DIALOG" box_or_exit || fail "no tileset anywhere: neither a message box nor an exit within $T_DIALOG s"
  [ "$BOX_NAME" = "Fatal Error" ] || fail "no tileset anywhere: expected the box \"Fatal Error\", saw \"$BOX_NAME\"
$(editor_logs)"
  xdotool windowfocus --sync "$BOX_ID" 2>/dev/null || true
  xdotool key Return
  wait_exit "no tileset anywhere"
  [ "$EXIT_STATUS" -eq 3 ] || fail "no tileset anywhere: expected exit code 3, saw $EXIT_STATUS"
  local want
  for want in "It was looked for in $elsewhere (no tiles/worldtile.png, no images/UIBackground.bmp)" \
    "and beside the program in $program (no tiles/worldtile.png)" \
    "Error loading tileset image - Tileset::init()"; do
    grep -qF "$want" "$E2E_OUT/editor$RUN.err" || fail "no tileset anywhere: expected \"$want\" in the report
$(editor_logs)"
  done
}

# --- Unsaved work ----------------------------------------------------------

QUESTION="Brisoka Level Ed"

# question_after KEYS: KEYS (or "close" for the window's close request) bring
# up the question; it has the focus.
question_after() {
  step "$1: the question \"Save changes to the map?\""
  if [ "$1" = close ]; then
    "$CLOSE_REQUEST" "$WID" || fail "cannot send WM_DELETE_WINDOW to the editor window"
  else
    press "$1"
  fi
  poll "$T_DIALOG" focused_name_is "$QUESTION" \
    || fail "$1: no question \"$QUESTION\" got the focus (focus on $(xdotool getwindowfocus 2>/dev/null))
$(editor_logs)"
}

# answer KEY EXIT: answers the question; EXIT yes: the editor must end with 0.
answer() {
  step "answer with $1"
  xdotool key "$1"
  if [ "$2" = yes ]; then
    wait_exit "after answering $1"
    [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after answering $1: expected 0, saw $EXIT_STATUS
$(editor_logs)"
  else
    poll "$T_DIALOG" window_gone "^$QUESTION\$" || fail "$1 did not close the question"
    expect_focus_back "the question"
  fi
}

# A new run starts with the pointer elsewhere: "mousemove --sync" to where
# the pointer already is would wait for a motion that never comes.
restart_editor() {
  xdotool mousemove 0 0
  start_editor
}

scenario_question() {
  [ -x "$CLOSE_REQUEST" ] || fail "no close_request helper at '$CLOSE_REQUEST'"
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local ops="paint:0,0,4;"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "$ops"
  question_after Escape
  answer Escape no
  expect "Cancel: still editing, the view unchanged" --view 0,0 --ops "$ops" --preview 4 --background
  click 100 60 1; ops+="paint:1,0,4;"
  expect "painting goes on" --view 0,0 --ops "$ops"
  question_after Escape
  answer alt+n yes
  recovery_absent "after No"
  maps_hold "example.bkm "

  # N alone answers No too; the close request asks as Escape does.
  restart_editor
  expect "first frame" "${START_VIEW[@]}"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "paint:0,0,4;"
  question_after close
  answer n yes

  # Return answers Yes: the save dialog, then the end.
  restart_editor
  expect "first frame" "${START_VIEW[@]}"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "paint:0,0,4;"
  question_after close
  step "Return: the save dialog"
  xdotool key Return
  poll "$T_DIALOG" focused_name_is "Save Brisoka Map" || fail "Yes: no save dialog got the focus"
  xdotool type --delay 10 kept
  xdotool key Return
  wait_exit "after saving"
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit code after Yes and a save: expected 0, saw $EXIT_STATUS"
  "${CHECK[@]}" checkmap "$WORK/maps/kept.bkm" --ops "paint:0,0,4;" --what "maps/kept.bkm" || fail "saved map"

  # Ctrl+O asks first; No goes on to the open dialog.
  restart_editor
  expect "first frame" "${START_VIEW[@]}"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "paint:0,0,4;"
  question_after ctrl+o
  xdotool key n
  poll "$T_DIALOG" focused_name_is "Open Brisoka Map" || fail "No: no open dialog got the focus"
  xdotool key Escape
  expect_focus_back "Open Brisoka Map"
  expect "the open cancelled: the map as it was" --view 0,0 --ops "paint:0,0,4;"
  question_after Escape
  answer n yes
}

scenario_undo() {
  start_editor
  expect "first frame" "${START_VIEW[@]}"
  local ops="paint:0,0,4;"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "$ops"
  ops+="draw:0,0,0;"
  press_until ctrl+z "Ctrl+Z: tile 0 again in cell (0, 0)" --ops "$ops" "${START_VIEW[@]}"
  ops+="draw:0,0,4;"
  press_until ctrl+y "Ctrl+Y: tile 4 again" --view 0,0 --ops "$ops"
  ops+="draw:0,0,0;"
  press_until ctrl+z "Ctrl+Z once more" --view 0,0 --ops "$ops"
  ops+="draw:0,0,4;"
  press_until ctrl+shift+z "Ctrl+Shift+Z redoes too" --view 0,0 --ops "$ops"

  # Saving over the example map asks first; Cancel goes back to the dialog.
  cp "$WORK/maps/example.bkm" "$E2E_OUT/example.orig"
  command_until_dialog ctrl+s "Save Brisoka Map"
  local save_dialog="$DIALOG"
  xdotool type --delay 10 example
  xdotool key Return
  poll "$T_DIALOG" focused_name_is "Replace File" || fail "no replace question got the focus"
  step "Escape: no replace, back in the save dialog"
  xdotool key Escape
  poll "$T_DIALOG" focused_name_is "Save Brisoka Map" || fail "the save dialog did not come back"
  [ "$DIALOG" = "$save_dialog" ] || fail "another save dialog came instead of the same one"
  xdotool key Escape
  expect_focus_back "Save Brisoka Map"
  cmp -s "$WORK/maps/example.bkm" "$E2E_OUT/example.orig" || fail "the example map changed without a yes"
  maps_hold "example.bkm "

  # Replace: the map is saved, so Escape ends the program at once.
  command_until_dialog ctrl+s "Save Brisoka Map"
  xdotool type --delay 10 example
  xdotool key Return
  poll "$T_DIALOG" focused_name_is "Replace File" || fail "no replace question got the focus"
  xdotool key Return
  expect_focus_back "Replace File"
  "${CHECK[@]}" checkmap "$WORK/maps/example.bkm" --ops "paint:0,0,4;" --what "maps/example.bkm" || fail "replaced map"
  expect "after the save" --view 0,0 --ops "$ops" --background
  quit_editor
}

# A question is up; it gets the focus (no window manager gives it).
question_up() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$QUESTION\$" 2>/dev/null); do
    [ "$id" != "$WID" ] || continue
    xdotool windowfocus --sync "$id" 2>/dev/null || return 1
    focused_name_is "$QUESTION" && return 0
  done
  return 1
}

declined_maps() {
  find "$RECOVERY/declined" -name '*.bkm' 2>/dev/null
}

one_declined() {
  [ "$(declined_maps | grep -c .)" -eq 1 ]
}

# Two editors in one folder, both killed: the next start offers each map
# once, the newest first; No keeps it aside, Yes restores the map with its
# file, which Ctrl+Shift+S then saves with no dialog.
scenario_recovery() {
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  local saved="paint:0,0,4;"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "$saved"
  save_checked forest_level_03 "$saved"
  local ops="${saved}paint:5,3,4;"
  click 220 160 1
  expect "changed after the save" --view 0,0 --ops "$ops"
  step "the first editor's recovery file holds both cells (within 10 s)"
  poll "$(scaled 15)" recovery_holds "$ops" || fail "no recovery file with the first editor's cells"
  local first_pid=$EDITOR_PID
  xdotool windowunmap --sync "$WID" || fail "cannot unmap the first editor's window"

  start_editor
  expect_first "a second editor in the same folder" "${START_VIEW[@]}"
  local other="paint:0,1,4;"
  click 60 100 1
  expect "the second editor's cell" --view 0,0 --ops "$other"
  step "the second editor's recovery file, beside the first one's"
  poll "$(scaled 15)" recovery_holds "$other" || fail "no recovery file with the second editor's cell"
  recovery_holds "$ops" || fail "the first editor's recovery file was replaced"
  [ "$(recovery_maps | wc -l)" -eq 2 ] || fail "expected two recovery files, saw: $(recovery_maps)"
  [ ! -e "$WORK/.recovery.bkm" ] || fail "a recovery file in the working folder"

  step "SIGKILL both"
  kill -KILL "$first_pid" "$EDITOR_PID"
  wait "$first_pid" 2>/dev/null || true
  wait "$EDITOR_PID" 2>/dev/null || true
  EDITOR_PID=""

  restart_editor
  poll "$T_DIALOG" focused_name_is "$QUESTION" || fail "no restore question at start-up"
  step "N: the newest (the second editor's untitled map) kept aside"
  xdotool key n
  poll "$T_DIALOG" one_declined || fail "No: nothing was kept aside"
  "${CHECK[@]}" checkmap "$(declined_maps)" --recovery --ops "$other" --what "the declined map" || fail "declined map"
  # The ids of X windows come back: the second question is known by the
  # first one's effect.
  poll "$T_DIALOG" question_up || fail "no second restore question"
  step "Return: restore the first editor's map"
  xdotool key Return
  expect_focus_back "the restore questions"
  expect "the restored cells" --view 0,0 --ops "$ops" --preview 4 --background
  [ "$(xdotool getwindowname "$WID")" = "$TITLE - forest_level_03.bkm *" ] \
    || fail "title after the restore: saw \"$(xdotool getwindowname "$WID")\""
  one_declined || fail "declined: expected one file, saw [$(declined_maps)]"
  # The screen already shows what the save keeps, so press_until would not
  # press again: wait out the S key's delay after the start first.
  sleep 0.6
  press_until ctrl+shift+s "Ctrl+Shift+S: saved to its file" --view 0,0 --ops "$ops" --preview 4 --background
  poll "$T_DIALOG" eval '"${CHECK[@]}" checkmap "$WORK/maps/forest_level_03.bkm" --ops "$ops" >/dev/null 2>&1' \
    || fail "maps/forest_level_03.bkm does not hold the restored cells"
  focus_is_editor || fail "a dialog came for Ctrl+Shift+S"
  recovery_absent "after the save"
  quit_editor

  # Nothing is left to offer: a start asks nothing.
  restart_editor
  expect_first "first frame" "${START_VIEW[@]}"
  quit_editor
}

# Knowing where one is: an object painted over another shows alone, the
# outline follows the pointer, G shows the grid, a stroke dragged to the
# bottom edge scrolls the view and paints on to the last row, Escape drops a
# rectangle being dragged, and the title names the map once it is saved.
scenario_navigate() {
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  local ops="" x y

  # Tile n of the palette: column n % 8, row n / 8 of the 8-tile-wide tileset.
  pick_from_palette() {
    # The pointer off the view, where it outlines no tile of the palette.
    xdotool mousemove --sync $((WIN_X + 900)) $((WIN_Y + 60))
    press_until Tab "Tab shows the palette (for tile $1)" --palette
    click $((50 + 2 + $1 % 8 * 34 + 16)) $((50 + 2 + $1 / 8 * 34 + 16)) 1
    expect "tile $1 chosen" --view 0,0 --ops "$ops" --preview "$1"
  }
  # Two partly transparent objects, the second painted over the first: the
  # cell shows the second over the ground, as a rebuild draws it.
  pick_from_palette 36
  click $((50 + 3 * 32 + 10)) $((50 + 3 * 32 + 10)) 1; ops+="paint:3,3,36;"
  expect "tile 36 in cell (3, 3)" --view 0,0 --ops "$ops" --preview 36
  pick_from_palette 41
  click $((50 + 3 * 32 + 10)) $((50 + 3 * 32 + 10)) 1; ops+="paint:3,3,41;"
  expect "tile 41 over tile 36 shows tile 41 alone over the ground" --view 0,0 --ops "$ops" --outline 3,3

  xdotool mousemove --sync $((WIN_X + 50 + 7 * 32 + 5)) $((WIN_Y + 50 + 9 * 32 + 5))
  expect "the outline follows the pointer to cell (7, 9)" --view 0,0 --ops "$ops" --outline 7,9
  press_until g "G shows the grid" --view 0,0 --ops "$ops" --grid
  press_until g "G hides it again" --view 0,0 --ops "$ops" --outline 7,9

  # Escape while a rectangle is dragged: nothing painted, no question.
  xdotool mousemove --sync $((WIN_X + 50 + 1 * 32 + 10)) $((WIN_Y + 50 + 12 * 32 + 10))
  xdotool keydown shift mousedown 1
  xdotool mousemove --sync $((WIN_X + 50 + 4 * 32 + 10)) $((WIN_Y + 50 + 15 * 32 + 10)) sleep "$HOLD"
  xdotool key Escape sleep "$HOLD"
  xdotool mouseup 1 keyup shift
  sleep "$HOLD"
  expect "Escape dropped the rectangle: nothing painted" --view 0,0 --ops "$ops" --background
  other_window_shown && fail "Escape during a rectangle asked something"

  # A stroke from cell (5, 10) held at the bottom edge until the view stops
  # at its limit paints every cell of column 5 down to the last row.
  x=$((50 + 5 * 32 + 10))
  xdotool mousemove --sync $((WIN_X + x)) $((WIN_Y + 50 + 10 * 32 + 10)) mousedown 1
  xdotool mousemove --sync $((WIN_X + x)) $((WIN_Y + 50 + 668 - 5))
  for y in $(seq 10 80); do ops+="paint:5,$y,41;"; done
  EXPECT_TIMEOUT=$(scaled 8) expect "the stroke at the bottom edge scrolls to the limit, painting on" \
    --view 0,1923 --ops "$ops"
  xdotool mouseup 1

  save_checked navigated "$ops"
  window_title_is() {
    [ "$(xdotool getwindowname "$WID" 2>/dev/null)" = "$1" ]
  }
  poll "$T_SHOW" window_title_is "$TITLE - navigated.bkm" \
    || fail "title after the save: expected \"$TITLE - navigated.bkm\", saw \"$(xdotool getwindowname "$WID")\""
  quit_editor
}

# The same state at scale 1 and at scale 2: every 2 x 2 block of the
# 2048 x 1536 client area is one pixel of the scale-1 screenshot, and a click
# on the second pixel of a block lands on that block's client pixel.
SCALE_SCREEN=2560x1600
scenario_scale() {
  local status=0 out=""
  out=$("$EDITOR" --scale 3 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || fail "--scale 3: expected exit code 2, saw $status"
  case "$out" in
    *"--scale takes 1 or 2, not '3'"*"usage: mapeditor [--scale 1|2]"*) ;;
    *) fail "--scale 3: expected the reason and a usage line on standard error, saw: $out" ;;
  esac

  # The pointer away from both windows: no cell is outlined at the start.
  xdotool mousemove 2500 1580
  EDITOR_ARGS=(--scale 1)
  start_editor
  [ "$WIN_W x $WIN_H" = "1024 x 768" ] || fail "--scale 1: client area $WIN_W x $WIN_H"
  local one_x=$WIN_X one_y=$WIN_Y
  expect_first "scale 1: first frame" "${START_VIEW[@]}" --save-as "$E2E_OUT/first1.ppm"
  click 60 60 1
  expect "scale 1: a click at (60, 60) paints cell (0, 0)" --view 0,0 --ops "paint:0,0,4;" --preview 4 \
    --save-as "$E2E_OUT/painted1.ppm"
  quit_discarding

  xdotool mousemove 2500 1580
  EDITOR_ARGS=(--scale 2)
  start_editor
  [ "$WIN_W x $WIN_H" = "2048 x 1536" ] || fail "--scale 2: expected a 2048 x 1536 client area, saw $WIN_W x $WIN_H"
  doubled "scale 2: the first frame doubled" "$E2E_OUT/first1.ppm" "$one_x,$one_y"
  xdotool mousemove --sync $((WIN_X + 2 * 60 + 1)) $((WIN_Y + 2 * 60 + 1)) click 1
  doubled "scale 2: a click at window (121, 121) paints cell (0, 0)" "$E2E_OUT/painted1.ppm" "$one_x,$one_y"
  quit_discarding
}

# doubled WHAT REF REF_WIN: waits until the client area doubles the scale-1
# screenshot REF (its client area at REF_WIN).
doubled() {
  SHOT=$((SHOT + 1))
  step "$1"
  editor_running || fail "$1: the editor is no longer running
$(editor_logs)"
  "${CHECK[@]}" doubled --ref "$2" --ref-win "$3" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
    --what "$1" --timeout "$T_FIRST" || fail "$1 (screenshot $SHOT)"
}

# render MAP OUT: the map's canvas as bkmtool draws it, with the working
# folder's tileset.
render() {
  (cd "$WORK" && "$BKMTOOL" render "$1" -o "$2") || fail "bkmtool render $1"
}

# ctrl_wheel BUTTON: a wheel notch (4 up, 5 down) with Ctrl held around it.
ctrl_wheel() {
  xdotool keydown ctrl sleep "$HOLD" click "$1" sleep "$HOLD" keyup ctrl
}

# The zoom: M shows the whole map at 1/4 (the saved map's render shrunk 4 x 4,
# centred on a plain backdrop) and a click there paints the cell under it;
# M again goes back; Ctrl+wheel zooms in keeping the point under the pointer
# and out again; + / - and 0 zoom about the view's centre.
scenario_zoom() {
  BKMTOOL="${JOV_BKMTOOL:-$(dirname "$EDITOR")/bkmtool}"
  [ -x "$BKMTOOL" ] || fail "no bkmtool at $BKMTOOL"
  open_at_start example.bkm
  local ops="map:$WORK/maps/example.bkm;"
  expect "the example map in the view" --view 0,0 --ops "$ops" --preview 4
  xdotool mousemove --sync $((WIN_X + 300)) $((WIN_Y + 400)) click 5
  expect "a wheel notch scrolls the view 48 pixels down" --view 0,48 --ops "$ops"
  press_until Right "Right scrolls 16 pixels right" --view 16,48 --ops "$ops"

  render maps/example.bkm "$E2E_OUT/example.png"
  press_until m "M shows the whole map at 1/4, centred" --whole-map "$E2E_OUT/example.png" --background \
    --preview 4
  # Cell (40, 60) is the 8 x 8 square from client (91 + 40 * 8, 60 + 60 * 8).
  click $((91 + 40 * 8 + 4)) $((60 + 60 * 8 + 4)) 1; ops+="paint:40,60,4;"
  save_checked whole "$ops"
  render maps/whole.bkm "$E2E_OUT/whole.png"
  expect "the cell painted at 1/4 in the whole map" --whole-map "$E2E_OUT/whole.png" --background --preview 4
  press_until m "M again: zoom 1 at scroll (16, 48), as left" --view 16,48 --ops "$ops"

  # Client (300, 400) shows canvas (266, 398), in cell (8, 12); at zoom 2 it
  # stays under the pointer with the scroll at (2 * 266 - 250, 2 * 398 - 350).
  xdotool mousemove --sync $((WIN_X + 300)) $((WIN_Y + 400))
  ctrl_wheel 4
  expect "Ctrl+wheel up: zoom 2 about the pointer" --view 282,446 --zoom 2 --ops "$ops"
  # The pointer has not moved: a click without a motion.
  xdotool click 1; ops+="paint:8,12,4;"
  expect "a click at zoom 2 paints cell (8, 12), under the pointer" --view 282,446 --zoom 2 --ops "$ops"
  ctrl_wheel 5
  expect "Ctrl+wheel down: zoom 1 at scroll (16, 48) again" --view 16,48 --ops "$ops"

  # The view's centre, client (347, 384), shows canvas (313, 382).
  press_until KP_Add "keypad +: zoom 2 about the view's centre" --view 329,430 --zoom 2 --ops "$ops"
  press_until minus "-: zoom 1 again" --view 16,48 --ops "$ops"
  press_until plus "+: zoom 2" --view 329,430 --zoom 2 --ops "$ops"
  press_until 0 "0: zoom 1" --view 16,48 --ops "$ops"

  save_checked zoomed "$ops"
  quit_editor
}

# cell_at C R: the client position of the middle of cell (C, R) at scroll
# (0, 0), zoom 1.
cell_at() {
  echo $((50 + $1 * 32 + 16)) $((50 + $2 * 32 + 16))
}

# drag_with MODIFIER C1 R1 C2 R2: the left button from one cell to another
# with the modifier held (none: "").
drag_with() {
  local x1 y1 x2 y2
  read -r x1 y1 < <(cell_at "$2" "$3")
  read -r x2 y2 < <(cell_at "$4" "$5")
  xdotool mousemove --sync $((WIN_X + x1)) $((WIN_Y + y1))
  [ -z "$1" ] || xdotool keydown "$1"
  xdotool sleep "$HOLD" mousedown 1 sleep "$HOLD" mousemove --sync $((WIN_X + x2)) $((WIN_Y + y2)) sleep "$HOLD"
  xdotool mouseup 1 sleep "$HOLD"
  [ -z "$1" ] || xdotool keyup "$1"
}

# Blocks: a 3 x 2 selection copied and pasted elsewhere shows the same six
# tiles there, and Ctrl+Z takes it back; a block copied in one editor
# pastes into a second editor's window through the system clipboard; a drag
# over the palette is a stamp placed by one click.
scenario_blocks() {
  open_at_start example.bkm
  local map="$WORK/maps/example.bkm"
  local ops="map:$map;" x y
  expect "the example map" --view 0,0 --ops "$ops"

  drag_with ctrl 2 3 4 4
  press ctrl+c
  sleep "$HOLD"
  press ctrl+v
  sleep "$HOLD"
  read -r x y < <(cell_at 10 12)
  xdotool mousemove --sync $((WIN_X + x)) $((WIN_Y + y)) sleep "$HOLD" click 1 sleep "$HOLD"
  # Escape drops the floating stamp, Escape again clears the selection.
  xdotool key Escape sleep "$HOLD" key Escape sleep "$HOLD"
  local pasted
  pasted=$("${CHECK[@]}" copyops "$map" --source 2,3 --size 3,2 --to 10,12) || fail "copyops"
  expect "the copied 3 x 2 block pasted at (10, 12)" --view 0,0 --ops "$ops$pasted"
  press_until ctrl+z "Ctrl+Z takes the paste back" --view 0,0 --ops "$ops"

  # The same block again, on the clipboard for a second editor.
  drag_with ctrl 2 3 4 4
  press ctrl+c
  sleep "$HOLD"
  xdotool key Escape sleep "$HOLD"
  # The first editor's window out of sight (it still holds the clipboard),
  # so that the second one's window has the screen and the focus.
  local first_wid=$WID first_pid=$EDITOR_PID
  xdotool windowunmap --sync "$WID" || fail "cannot unmap the first editor's window"
  start_editor
  expect_first "a second editor" "${START_VIEW[@]}"
  # V acts once its key delay, running from the start, is over.
  sleep 0.6
  press ctrl+v
  sleep "$HOLD"
  read -r x y < <(cell_at 5 5)
  xdotool mousemove --sync $((WIN_X + x)) $((WIN_Y + y)) sleep "$HOLD" click 1 sleep "$HOLD"
  xdotool key Escape sleep "$HOLD"
  local other
  other=$("${CHECK[@]}" copyops "$map" --source 2,3 --size 3,2 --to 5,5) || fail "copyops"
  expect "the first editor's block pasted in the second at (5, 5)" --view 0,0 --ops "$other"

  # Tiles 1..3 and 9..11 of the palette (columns 1 to 3, rows 0 and 1); the
  # pointer first off the view, where it outlines no tile.
  xdotool mousemove --sync $((WIN_X + 900)) $((WIN_Y + 60))
  press_until Tab "Tab shows the palette" --palette
  xdotool mousemove --sync $((WIN_X + 50 + 2 + 1 * 34 + 16)) $((WIN_Y + 50 + 2 + 16))
  xdotool sleep "$HOLD" mousedown 1 sleep "$HOLD"
  xdotool mousemove --sync $((WIN_X + 50 + 2 + 3 * 34 + 16)) $((WIN_Y + 50 + 2 + 34 + 16)) sleep "$HOLD"
  xdotool mouseup 1 sleep "$HOLD"
  read -r x y < <(cell_at 8 8)
  xdotool mousemove --sync $((WIN_X + x)) $((WIN_Y + y)) sleep "$HOLD" click 1 sleep "$HOLD"
  xdotool key Escape sleep "$HOLD"
  other+="paint:8,8,1;paint:9,8,2;paint:10,8,3;paint:8,9,9;paint:9,9,10;paint:10,9,11;"
  expect "a palette drag is a stamp placed by one click" --view 0,0 --ops "$other"
  save_checked second "$other"
  quit_editor

  WID=$first_wid
  EDITOR_PID=$first_pid
  xdotool windowmap --sync "$WID" && xdotool windowfocus --sync "$WID" 2>/dev/null \
    || fail "cannot give the first editor the focus again"
  quit_editor
}

# Chords at xdotool's speed (quick_chords.sh), 20 of each.
dialog_came() {
  poll "$T_DIALOG" focused_name_is "$1"
}

close_dialog() {
  xdotool key Escape
  expect_focus_back "$1"
}

scenario_chords() {
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  # The countdowns of S and O start full.
  sleep 0.6
  chord_rounds 20 20
  quit_discarding
}

# A start with a map, on the command line or remembered by the launcher.
expect_title() {
  local title
  title=$(window_title)
  [ "$title" = "$1" ] || fail "title: expected \"$1\", saw \"$title\""
}

scenario_startmap() {
  "${CHECK[@]}" mapfile "$WORK/maps/pattern.bkm" --pattern || fail "cannot write the pattern map"
  "${CHECK[@]}" mapfile "$WORK/maps/badversion.bkm" --pattern --version 2
  local pattern=(--view 0,0 --ops "map:$WORK/maps/pattern.bkm;" --preview 4 --background --label)
  TITLE_RE='^Brisoka Level Ed - v\.1 \(BETA\)( - [^ ]+\.bkm)?$'
  EDITOR_ARGS=(maps/pattern.bkm)
  start_editor
  expect_first "the map named on the command line" "${pattern[@]}"
  expect_title "$TITLE - pattern.bkm"
  sleep 0.6  # the N key's delay after the start
  press ctrl+n
  expect "Ctrl+N: a new, empty map" "${START_VIEW[@]}"
  expect_title "$TITLE"
  quit_editor

  # One that does not load: the box, then the empty map.
  EDITOR_ARGS=(maps/badversion.bkm)
  start_editor
  poll "$T_DIALOG" other_window_shown || fail "no box for a map that does not load"
  [ "$BOX_NAME" = "Map Load Error" ] || fail "the box at start is \"$BOX_NAME\", not \"Map Load Error\""
  xdotool windowfocus --sync "$BOX_ID" 2>/dev/null
  DIALOG="$BOX_ID"
  xdotool key Return
  poll "$T_DIALOG" window_gone '^Map Load Error$' || fail "Return did not close the box"
  expect_focus_back "Map Load Error"
  expect_first "an empty map after the box" "${START_VIEW[@]}"
  expect_title "$TITLE"
  quit_editor

  # Through the launcher: a map beside tiles/ and images/ (here, the one
  # above maps/) makes its folder the working one, which then remembers it.
  EDITOR_ARGS=()
  LAUNCH=(env HOME="$WORK/home" BRISOKA_EDITOR="$EDITOR" BRISOKA_DATA_DIR="$ASSETS" "$HERE/../../editor/brisoka-level-ed")
  LAUNCH+=("$WORK/maps/pattern.bkm")
  start_editor
  expect_first "the launcher's map" "${pattern[@]}"
  quit_editor
  [ "$(cat "$WORK/.last-map")" = "$WORK/maps/pattern.bkm" ] || fail "the folder does not remember the map: $(cat "$WORK/.last-map")"
  unset 'LAUNCH[-1]'
  LAUNCH+=("$WORK")
  start_editor
  expect_first "the folder's last map, opened again" "${pattern[@]}"
  expect_title "$TITLE - pattern.bkm"
  quit_editor
  rm "$WORK/maps/pattern.bkm"
  start_editor
  expect_first "the last map deleted: an empty map" "${START_VIEW[@]}"
  other_window_shown && fail "a box for a remembered map that is gone: \"$BOX_NAME\""
  expect_title "$TITLE"
  quit_editor
  # The first start in a new designer's folder shows the example map.
  unset 'LAUNCH[-1]'
  start_editor
  expect_first "a first start: the example map" --view 0,0 --ops "map:$ASSETS/maps/example.bkm;" --preview 4 \
    --background --label
  expect_title "$TITLE - example.bkm"
  quit_editor
  [ -f "$WORK/home/.local/share/brisoka-level-ed/maps/example.bkm" ] || fail "the designer's folder was not made"
}

# expect_timed WHAT [expect options]: as expect, and says how long the
# screen took to show it.
expect_timed() {
  local what="$1" start=$(date +%s%3N); shift
  expect "$what" "$@"
  echo "figure: $what: shown $(( $(date +%s%3N) - start )) ms after the save"
}

# The artist saves the tileset while the editor runs: as paint programs do
# (written beside, renamed over the old one), in place (ImageMagick), half
# written, and the old picture again. Each good picture shows in the view
# and the preview with the cells unchanged; the half-written one keeps the
# tiles and is told along the view's bottom until the next good one.
scenario_reload() {
  start_editor
  expect_first "first frame" "${START_VIEW[@]}"
  local ops="paint:0,0,4;paint:3,2,4;"
  click 60 60 1
  click 160 130 1
  expect "two painted cells" --view 0,0 --ops "$ops" --preview 4
  # What the checks cut their tiles from, apart from what the editor reads.
  local negated="$E2E_OUT/negated" dimmed="$E2E_OUT/dimmed"
  mkdir -p "$negated/tiles" "$dimmed/tiles"
  cp -r "$ASSETS/images" "$negated/"
  cp -r "$ASSETS/images" "$dimmed/"
  convert "$ASSETS/tiles/worldtile.png" -channel RGB -negate +channel PNG32:"$negated/tiles/worldtile.png" \
    || fail "ImageMagick cannot recolour the tileset"
  convert "$ASSETS/tiles/worldtile.png" -modulate 60,100,100 PNG32:"$dimmed/tiles/worldtile.png" \
    || fail "ImageMagick cannot recolour the tileset"
  # Each save a second after the last reload, so that none waits on the
  # once-a-second limit and each is timed on its own.
  sleep 1.1
  step "a recoloured tileset written beside the old one and renamed over it"
  cp "$negated/tiles/worldtile.png" "$WORK/tiles/worldtile.png.part"
  mv -f "$WORK/tiles/worldtile.png.part" "$WORK/tiles/worldtile.png"
  expect_timed "the recoloured tiles in the view and the preview" --assets "$negated" --view 0,0 --ops "$ops" \
    --preview 4 --background --label
  sleep 1.1
  step "ImageMagick writes another recolouring over the tileset in place"
  convert "$ASSETS/tiles/worldtile.png" -modulate 60,100,100 PNG32:"$WORK/tiles/worldtile.png"
  expect_timed "the dimmed tiles" --assets "$dimmed" --view 0,0 --ops "$ops" --preview 4
  sleep 1.1
  step "a half-written tileset"
  head -c 3000 "$ASSETS/tiles/worldtile.png" >"$WORK/tiles/worldtile.png"
  expect_timed "the dimmed tiles kept, and the strip saying why" --assets "$dimmed" --view 0,0 --ops "$ops" \
    --preview 4 --problem-strip
  sleep 1.1
  step "the old tileset written again"
  cp "$ASSETS/tiles/worldtile.png" "$WORK/tiles/worldtile.png"
  expect_timed "the bundled tiles again, the strip gone" "${START_VIEW[@]}" --ops "$ops"
  quit_discarding
}

# --- Run ---------------------------------------------------------------------

case "$SCENARIO" in
  start | paint | scroll | open | badmap | export | close | question | undo | recovery | tools | navigate | zoom | blocks | chords | startmap | reload | beside) ;;
  scale) XVFB_SIZE=$SCALE_SCREEN ;;
  *) fail "unknown scenario '$SCENARIO'" ;;
esac
start_xvfb "${XVFB_SIZE:-}"
"scenario_$SCENARIO"
echo "editor $SCENARIO: all checks passed"
