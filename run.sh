#!/usr/bin/env bash
# Builds the editor (only the editor and what it needs), makes the bundled
# data if it is not there yet, and starts the editor through its launcher in
# the designer's folder: FOLDER, or by default
# ${XDG_DATA_HOME:-~/.local/share}/brisoka-level-ed.
#   ./run.sh [FOLDER]
source "$(dirname "$0")/scripts/setup.sh"

# Said before anything is installed or built: without a display the editor
# cannot open its window.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run it in a desktop session, or under Xvfb: xvfb-run ./run.sh" >&2
  exit 1
fi

ensure_packages "${JOV_EDITOR_PACKAGES[@]}"

# A tree of its own, without the tests, the benchmarks and bkmtool (and
# what they need): build/ stays the whole build.
BUILD="$ROOT/build-editor"
echo "Building the editor in $BUILD ..."
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJOV_TESTS=OFF -DJOV_BENCH=OFF -DJOV_BKMTOOL=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target mapeditor

ASSETS="$ROOT/assets"
if [ ! -f "$ASSETS/tiles/worldtile.png" ] || [ ! -f "$ASSETS/images/UIBackground.bmp" ] ||
   [ ! -f "$ASSETS/maps/example.bkm" ]; then
  cmake --build "$BUILD" -j "$JOBS" --target make_assets
  "$BUILD/bin/make_assets" "$ASSETS"
fi

export BRISOKA_DATA_DIR="$ASSETS"
export BRISOKA_EDITOR="$BUILD/bin/mapeditor"
exec "$ROOT/editor/brisoka-level-ed" "$@"
