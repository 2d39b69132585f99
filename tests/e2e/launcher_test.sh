#!/usr/bin/env bash
# The launcher editor/brisoka-level-ed with a stand-in editor that reports
# where it was started and with what: the designer's folder chosen, made on
# first use from the bundled data, never overwritten; the example map on the
# first start, the folder's memory of its last map, a map given instead of a
# folder; and ./run.sh saying at once that there is no display, before it
# installs or builds anything.
#   tests/e2e/launcher_test.sh
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
LAUNCHER="$ROOT/editor/brisoka-level-ed"
T="$(mktemp -d "${TMPDIR:-/tmp}/jov-launcher.XXXXXX")"
trap 'rm -rf "$T"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Bundled data of our own (a copy of the checkout's would do as well).
DATA="$T/share"
mkdir -p "$DATA/tiles" "$DATA/images" "$DATA/maps"
printf 'tiles' > "$DATA/tiles/worldtile.png"
printf 'background' > "$DATA/images/UIBackground.bmp"
printf 'example' > "$DATA/maps/example.bkm"
# The stand-in editor prints its working folder and the files it sees there.
EDITOR="$T/fake-editor"
cat > "$EDITOR" <<'SCRIPT'
#!/bin/sh
echo "editor in $(pwd)"
echo "editor args: $*"
find . -type f | sort
SCRIPT
chmod +x "$EDITOR"

# run_launcher ARGS...: the launcher with a home of its own; OUT and STATUS.
run_launcher() {
  OUT=$(env -i PATH="$PATH" HOME="$T/home" ${XDG:+XDG_DATA_HOME="$XDG"} BRISOKA_DATA_DIR="$DATA" \
        BRISOKA_EDITOR="$EDITOR" "$LAUNCHER" "$@" 2>&1)
  STATUS=$?
}

expect_line() {
  grep -qxF -- "$1" <<<"$OUT" || fail "$2: expected the line \"$1\" in:
$OUT"
}

# --- The default folder, made on first use.
XDG=""
run_launcher
[ $STATUS -eq 0 ] || fail "first start: status $STATUS: $OUT"
FOLDER="$T/home/.local/share/brisoka-level-ed"
[ "$(head -n 1 <<<"$OUT")" = "Brisoka Level Ed: working in $FOLDER" ] || fail "first line names the folder: $OUT"
[ "$(grep -c 'working in' <<<"$OUT")" -eq 1 ] || fail "one line about the folder: $OUT"
expect_line "editor in $FOLDER" "the editor runs in the folder"
expect_line "editor args: --last-map $FOLDER/.last-map -- maps/example.bkm" "the first start opens the example"
for f in ./tiles/worldtile.png ./images/UIBackground.bmp ./maps/example.bkm; do
  expect_line "$f" "first start"
done
[ "$(cat "$FOLDER/maps/example.bkm")" = example ] || fail "the example map is copied"

# --- What is there is never replaced; maps stay the designer's.
printf 'my tiles' > "$FOLDER/tiles/worldtile.png"
printf 'my level' > "$FOLDER/maps/level.bkm"
rm "$FOLDER/maps/example.bkm" "$FOLDER/images/UIBackground.bmp"
printf 'new tiles' > "$DATA/tiles/extra.png"
run_launcher
[ $STATUS -eq 0 ] || fail "second start: status $STATUS"
[ "$(cat "$FOLDER/tiles/worldtile.png")" = "my tiles" ] || fail "a tileset of the designer's was replaced"
[ "$(cat "$FOLDER/maps/level.bkm")" = "my level" ] || fail "a map was touched"
[ ! -e "$FOLDER/maps/example.bkm" ] || fail "the example map came back into a maps/ folder of the designer's"
[ -f "$FOLDER/images/UIBackground.bmp" ] || fail "a missing bundled file is copied again"
[ "$(cat "$FOLDER/tiles/extra.png")" = "new tiles" ] || fail "a new bundled file is added"
rm "$DATA/tiles/extra.png"
expect_line "editor args: --last-map $FOLDER/.last-map" "later starts open the folder's last map, if any"

# --- XDG_DATA_HOME, and a folder given on the command line (relative too).
XDG="$T/xdg"
run_launcher
expect_line "editor in $T/xdg/brisoka-level-ed" "XDG_DATA_HOME"
XDG=""
mkdir -p "$T/cwd"
OUT=$(cd "$T/cwd" && env -i PATH="$PATH" HOME="$T/home" BRISOKA_DATA_DIR="$DATA" BRISOKA_EDITOR="$EDITOR" \
      "$LAUNCHER" "my levels" 2>&1)
grep -qxF "editor in $T/cwd/my levels" <<<"$OUT" || fail "a relative folder with a blank: $OUT"
[ -f "$T/cwd/my levels/maps/example.bkm" ] || fail "the given folder is made like the default one"

# --- --scale goes to the editor as given; only 1 and 2 are taken.
run_launcher --scale 2 "$T/scaled"
[ $STATUS -eq 0 ] || fail "--scale 2: status $STATUS: $OUT"
expect_line "editor in $T/scaled" "--scale 2 before the folder"
expect_line "editor args: --scale 2 --last-map $T/scaled/.last-map -- maps/example.bkm" "--scale 2 reaches the editor"
run_launcher "$T/scaled" --scale 1
expect_line "editor args: --scale 1 --last-map $T/scaled/.last-map" "--scale after the folder"
run_launcher "$T/scaled"
expect_line "editor args: --last-map $T/scaled/.last-map" "no --scale: the editor gets none"
for bad in 3 0 "" 2x; do
  run_launcher --scale "$bad" "$T/scale-refused"
  { [ $STATUS -eq 2 ] && grep -qF "brisoka-level-ed: --scale takes 1 or 2, not '$bad'" <<<"$OUT" \
    && grep -qxF "usage: brisoka-level-ed [--scale 1|2] [FOLDER | MAP]" <<<"$OUT"; } || fail "--scale '$bad': $STATUS $OUT"
  [ ! -e "$T/scale-refused" ] || fail "--scale '$bad': a folder was made"
done
run_launcher --scale
{ [ $STATUS -eq 2 ] && grep -qF "needs a value" <<<"$OUT"; } || fail "--scale without a value: $STATUS $OUT"

# --- A map instead of a folder: opened, as a full path. Its folder, or the
# one above it, is the working folder when it holds tiles/ and images/ (and
# is then used as it is); otherwise the default folder is.
P1="$T/project one"
mkdir -p "$P1/tiles" "$P1/images" "$P1/maps" "$T/downloads" "$T/levels.bkm"
for map in "$P1/top.bkm" "$P1/maps/inner.bkm" "$T/downloads/got.bkm" "$T/downloads/notes.txt"; do
  printf 'map' > "$map"
done
before=$(cd "$P1" && find . | sort)
# given (from $T/cwd) | the working folder | the map the editor gets
while IFS='|' read -r given folder map; do
  OUT=$(cd "$T/cwd" && env -i PATH="$PATH" HOME="$T/home" BRISOKA_DATA_DIR="$DATA" BRISOKA_EDITOR="$EDITOR"         "$LAUNCHER" "$given" 2>&1)
  STATUS=$?
  [ $STATUS -eq 0 ] || fail "map '$given': status $STATUS: $OUT"
  expect_line "editor in $folder" "map '$given': the working folder"
  expect_line "editor args: --last-map $folder/.last-map -- $map" "map '$given': the map"
done <<TABLE
$P1/top.bkm|$P1|$P1/top.bkm
../project one/maps/inner.bkm|$P1|$P1/maps/inner.bkm
$T/downloads/got.bkm|$FOLDER|$T/downloads/got.bkm
../downloads/notes.txt|$FOLDER|$T/downloads/notes.txt
missing.bkm|$FOLDER|$T/cwd/missing.bkm
../nowhere/gone.bkm|$FOLDER|$T/cwd/../nowhere/gone.bkm
TABLE
[ "$(cd "$P1" && find . | sort)" = "$before" ] || fail "a folder of the designer's own was changed"
# A folder named like a map is a folder.
run_launcher "$T/levels.bkm"
expect_line "editor in $T/levels.bkm" "a folder named *.bkm"
expect_line "editor args: --last-map $T/levels.bkm/.last-map -- maps/example.bkm" "a folder named *.bkm"

# --- Errors: said, and nothing made.
run_launcher a b
{ [ $STATUS -eq 2 ] && grep -qxF "usage: brisoka-level-ed [--scale 1|2] [FOLDER | MAP]" <<<"$OUT"; } \
  || fail "two folders: $STATUS $OUT"
run_launcher --frobnicate
[ $STATUS -eq 2 ] || fail "an unknown option: $STATUS $OUT"
OUT=$(env -i PATH="$PATH" HOME="$T/home" BRISOKA_DATA_DIR="$DATA" BRISOKA_EDITOR="$T/none" \
      "$LAUNCHER" "$T/not-made" 2>&1) && fail "a missing editor program is an error"
grep -q "no editor program" <<<"$OUT" || fail "missing editor: $OUT"
OUT=$(env -i PATH="$PATH" HOME="$T/home" BRISOKA_DATA_DIR="$T/nodata" BRISOKA_EDITOR="$EDITOR" \
      "$LAUNCHER" "$T/not-made" 2>&1) && fail "missing bundled data is an error"
grep -q "bundled data lacks" <<<"$OUT" || fail "missing data: $OUT"
[ ! -e "$T/not-made" ] || fail "a folder was made although the launcher could not start"

# --- The installed layout: bin/ beside share/ and lib/.
P="$T/prefix"
mkdir -p "$P/bin" "$P/share" "$P/lib/brisoka-level-ed"
cp "$LAUNCHER" "$P/bin/"
cp -r "$DATA" "$P/share/brisoka-level-ed"
cp "$EDITOR" "$P/lib/brisoka-level-ed/mapeditor"
OUT=$(env -i PATH="$PATH" HOME="$T/home2" "$P/bin/brisoka-level-ed" 2>&1) || fail "installed layout: $OUT"
grep -qxF "editor in $T/home2/.local/share/brisoka-level-ed" <<<"$OUT" || fail "installed layout: $OUT"

# --- run.sh on a checkout that was never built: the display first.
CLONE="$T/clone"
mkdir -p "$CLONE"
cp -r "$ROOT/run.sh" "$ROOT/scripts" "$CLONE/"
mkdir -p "$CLONE/editor" && cp "$LAUNCHER" "$CLONE/editor/"
start=$(date +%s%N)
OUT=$(cd "$CLONE" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 ./run.sh 2>&1)
STATUS=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $STATUS -eq 1 ] || fail "run.sh without a display: status $STATUS: $OUT"
grep -q "^No display" <<<"$OUT" || fail "run.sh without a display says so: $OUT"
[ ! -e "$CLONE/build-editor" ] && [ ! -e "$CLONE/build" ] || fail "run.sh built something without a display"
[ $ms -lt 5000 ] || fail "run.sh took $ms ms to say there is no display"
echo "run.sh without a display: told after $ms ms"
echo "launcher: all checks passed"
