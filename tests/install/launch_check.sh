#!/usr/bin/env bash
# Starts an installed tree's launcher as a designer's desktop would, on a
# private X server, and checks what it did:
#
#   launch_check.sh PREFIX OUTDIR
#
# PREFIX/bin/brisoka-level-ed, with a fresh home and no BRISOKA_* overrides,
# must create the designer's folder from PREFIX/share/brisoka-level-ed, start
# PREFIX/lib/brisoka-level-ed/mapeditor in it (found relative to the launcher,
# wherever PREFIX is), open the window titled "Brisoka Level Ed - v.1 (BETA) -
# example.bkm", of the class brisoka-level-ed with an icon, and show the
# bundled data and the example map in its first frame; Escape ends it with
# exit 0.
# Logs and screenshots stay in OUTDIR when a check fails.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E="$HERE/../e2e"
PREFIX="$(cd "${1:?usage: launch_check.sh PREFIX OUTDIR}" && pwd)"
E2E_OUT="${2:?usage: launch_check.sh PREFIX OUTDIR}"
source "$E2E/xvfb.sh"

TITLE="Brisoka Level Ed - v.1 (BETA) - example.bkm"
TITLE_RE='^Brisoka Level Ed - v\.1 \(BETA\) - example\.bkm$'
LAUNCHER="$PREFIX/bin/brisoka-level-ed"
DATA="$PREFIX/share/brisoka-level-ed"
EDITOR="$PREFIX/lib/brisoka-level-ed/mapeditor"

rm -rf "$E2E_OUT"
mkdir -p "$E2E_OUT"
SANDBOX="$(mktemp -d "${TMPDIR:-/tmp}/jov-launch.XXXXXX")"
finish() {
  local status=$?
  e2e_cleanup
  if [ $status -eq 0 ]; then
    rm -rf "$SANDBOX" "$E2E_OUT"
  else
    echo "kept: $E2E_OUT (logs, screenshots)" >&2
    rm -rf "$SANDBOX"
  fi
  exit $status
}
trap finish EXIT

logs() {
  echo "--- launcher stdout:"; cat "$E2E_OUT/launcher.out" 2>/dev/null
  echo "--- launcher stderr:"; cat "$E2E_OUT/launcher.err" 2>/dev/null
}

[ -x "$LAUNCHER" ] || fail "no launcher at $LAUNCHER"
[ -x "$EDITOR" ] || fail "no editor at $EDITOR"

start_xvfb
# The desktop's environment: a home of its own, the default folder under
# XDG_DATA_HOME, the launcher called through PATH from another directory.
export HOME="$SANDBOX/home" XDG_DATA_HOME="$SANDBOX/home/.local/share"
unset BRISOKA_DATA_DIR BRISOKA_EDITOR
mkdir -p "$HOME"
FOLDER="$XDG_DATA_HOME/brisoka-level-ed"
(cd / && PATH="$PREFIX/bin:$PATH" exec brisoka-level-ed) >"$E2E_OUT/launcher.out" 2>"$E2E_OUT/launcher.err" &
PID=$!
track_pid "$PID"

find_window() {
  WID=$(xdotool search --onlyvisible --name "$TITLE_RE" 2>/dev/null | head -n 1)
  [ -n "$WID" ]
}
wait_until 20 find_window || fail "no window titled \"$TITLE\" within 20 s$(kill -0 $PID 2>/dev/null || echo " (the launcher exited)")
$(logs)"

# The launcher hands over to the installed editor (it execs, so the process
# is the same), working in the new folder.
exe=$(readlink "/proc/$PID/exe")
[ "$exe" = "$(readlink -f "$EDITOR")" ] || fail "the running program is $exe, expected $EDITOR"
cwd=$(readlink "/proc/$PID/cwd")
[ "$cwd" = "$(readlink -f "$FOLDER")" ] || fail "the editor works in $cwd, expected $FOLDER"
for file in tiles/worldtile.png images/UIBackground.bmp maps/example.bkm; do
  cmp -s "$DATA/$file" "$FOLDER/$file" || fail "$FOLDER/$file: missing or not the installed $DATA/$file"
done

title=$(xwininfo -id "$WID" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p')
[ "$title" = "$TITLE" ] || fail "title: expected \"$TITLE\", saw \"$title\""
# What a dock reads: the class the menu entry names, and an icon.
class=$(xprop -id "$WID" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "brisoka-level-ed", "brisoka-level-ed"' ] || fail "window class: $class"
# Read whole: xprop's picture of the icon is long, and a reader that stops
# early makes it die of SIGPIPE, which pipefail reports as a failure.
icon
icon=$(xprop -id "$WID" _NET_WM_ICON)
[[ "${icon%%$'\n'*}" =~ ^_NET_WM_ICON\(CARDINAL\)\ =.*Icon\ \(64\ x\ 64\) ]] \
  || fail "no 64 x 64 icon on the window: $(head -n 2 <<<"$icon")"
read -r WIN_X WIN_Y < <(xwininfo -id "$WID" | awk '
  /Absolute upper-left X:/ { x = $NF }
  /Absolute upper-left Y:/ { y = $NF }
  END { print x, y }')
# The installed tileset and background on the screen: the background
# around the view, tile 0 in every cell, the preview of tile 4, the caption.
python3 "$E2E/editor_check.py" expect --assets "$DATA" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/first" \
  --what "first frame from the installed data, the example map open" --timeout 10 \
  --view 0,0 --ops "map:$DATA/maps/example.bkm;" --preview 4 --background --label || fail "first frame"

xdotool windowfocus --sync "$WID" 2>/dev/null || fail "cannot give the editor window the focus"
# The dialogs are a program of their own beside the editor: Ctrl+O brings
# up the installed one; Escape closes it and gives the focus back.
focused_name() {
  local id
  id=$(xdotool getwindowfocus 2>/dev/null) && xdotool getwindowname "$id" 2>/dev/null
}
# The editor takes a command key only once the key's delay has run down
# after its start (half a second for O), and reads the keyboard once a
# frame: Ctrl+O goes after that half second, with Ctrl held until the
# dialog is up, however late a loaded machine makes that frame.
sleep 0.6
timeout 20 xdotool keydown ctrl sleep 0.05 key o search --sync --onlyvisible --name '^Open Brisoka Map$' >/dev/null
xdotool keyup ctrl
wait_until 10 eval '[ "$(focused_name)" = "Open Brisoka Map" ]' || fail "Ctrl+O showed no Open dialog
$(logs)"
xdotool key Escape
wait_until 10 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$((WID))" ]' \
  || fail "the focus did not come back to the editor after the Open dialog"
xdotool key Escape
wait_until 10 eval '! kill -0 $PID 2>/dev/null' || fail "the editor still runs 10 s after Escape"
status=0
wait "$PID" || status=$?
[ $status -eq 0 ] || fail "exit code after Escape: expected 0, saw $status
$(logs)"
[ "$(cat "$FOLDER/.last-map")" = maps/example.bkm ] || fail "the folder does not remember the example map"
echo "launcher: $FOLDER made from $DATA, editor $EDITOR started there, first frame and Open dialog checked"
