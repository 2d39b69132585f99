#!/usr/bin/env bash
# Installs what is missing, builds, makes the bundled data if it is not
# there yet, and opens the editor in assets/.
source "$(dirname "$0")/scripts/setup.sh"
ensure_packages "${JOV_PACKAGES[@]}"

configure_and_build build

ASSETS="$ROOT/assets"
if [ ! -f "$ASSETS/tiles/worldtile.png" ] || [ ! -f "$ASSETS/images/UIBackground.bmp" ] ||
   [ ! -f "$ASSETS/maps/example.bkm" ]; then
  "$ROOT/build/bin/make_assets" "$ASSETS"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run it in a desktop session, or under Xvfb: xvfb-run ./run.sh" >&2
  exit 1
fi

# The editor finds its data relative to the working directory.
cd "$ASSETS"
exec "$ROOT/build/bin/mapeditor"
