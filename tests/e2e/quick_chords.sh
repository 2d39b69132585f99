# Sourced by editor_test.sh and ../windows/editor_wine_test.sh: chords typed
# as xdotool types them (12 ms between the events), so that Ctrl goes up
# within milliseconds of the letter, often before the frame that sees it.
# Each chord is counted; a miss is put right with a slow chord, so that the
# next check is fair. The script provides step, expect, press_until, click,
# fail, CHECK, ASSETS, WIN_X, WIN_Y, E2E_OUT, SHOT, T_SHOW, and dialog_came TITLE
# (true once the dialog is there) and close_dialog TITLE (Escape, and the
# editor has the keyboard again).

declare -A CHORD_HITS=()

# Every chord first waits out the repeat delays of the letters typed before
# it (0.3 s for Z and Y, 0.5 s for S and O), however many chords came
# between: a repeat that comes sooner is swallowed by design, and how soon
# the last check saw its result depends on the machine.
chord_type() {
  sleep 0.6
  xdotool key --delay 12 "$1"
}

chord_hit() {
  CHORD_HITS[$1]=$((${CHORD_HITS[$1]:-0} + 1))
}

# quick_chord KEYS WHAT [expect options]: KEYS once, then the screen must show it.
quick_chord() {
  local keys="$1" what="$2"
  shift 2
  chord_type "$keys"
  SHOT=$((SHOT + 1))
  if "${CHECK[@]}" expect --assets "$ASSETS" --win "$WIN_X,$WIN_Y" --shot "$E2E_OUT/shot$SHOT" \
    --what "$what" --timeout "$T_SHOW" --quiet "$@"; then
    chord_hit "$keys"
  else
    step "missed: $keys ($what)"
    press_until "$keys" "$what, typed slowly" "$@"
  fi
}

# quick_dialog KEYS TITLE: KEYS once, then the dialog must come; Escape
# closes it. The editor's clock stands still while a dialog is up: a quarter
# of a second after each lets the countdowns of S and O run out between two
# uses in turn with the other letters.
quick_dialog() {
  local keys="$1" title="$2"
  chord_type "$keys"
  if dialog_came "$title"; then
    chord_hit "$keys"
    close_dialog "$title"
    sleep 0.25
  else
    step "missed: $keys (no \"$title\")"
  fi
}

# chord_rounds DIALOGS TIMES: Ctrl+S, Ctrl+O and Ctrl+E DIALOGS times each,
# in turn, on an unmodified map; then a painted cell (0, 0) and Ctrl+Z TIMES
# times, each undo redone by Ctrl+Y or Ctrl+Shift+Z in turn. Fails unless
# every chord acted. The map is modified at the end.
chord_rounds() {
  local dialogs="$1" times="$2" i keys want failed=0
  local chords=(ctrl+s ctrl+o ctrl+e) titles=("Save Brisoka Map" "Open Brisoka Map" "Export Brisoka Map")
  step "ctrl+s, ctrl+o, ctrl+e, $dialogs times each"
  for ((i = 0; i < 3 * dialogs; ++i)); do
    quick_dialog "${chords[i % 3]}" "${titles[i % 3]}"
  done
  local undone="paint:0,0,4;draw:0,0,0;"
  click 60 60 1
  expect "a painted cell" --view 0,0 --ops "paint:0,0,4;"
  step "ctrl+z $times times, each redone by ctrl+y or ctrl+shift+z"
  for ((i = 0; i < times; ++i)); do
    quick_chord ctrl+z "Ctrl+Z $i: cell (0, 0) back to tile 0" --view 0,0 --ops "$undone"
    if ((i % 2 == 0)); then keys=ctrl+y; else keys=ctrl+shift+z; fi
    quick_chord "$keys" "$keys $i: tile 4 again" --view 0,0 --ops "${undone}draw:0,0,4;"
  done
  for keys in ctrl+s ctrl+o ctrl+e ctrl+z ctrl+y ctrl+shift+z; do
    case "$keys" in
      ctrl+[soe]) want=$dialogs ;;
      ctrl+z) want=$times ;;
      *) want=$((times / 2)) ;;
    esac
    echo "$keys: ${CHORD_HITS[$keys]:-0} of $want"
    [ "${CHORD_HITS[$keys]:-0}" -eq "$want" ] || failed=1
  done
  [ $failed -eq 0 ] || fail "quick chords were dropped"
}
