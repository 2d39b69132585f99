#!/usr/bin/env bash
# Builds the Windows editor (mingw-w64; see scripts/windows.sh) and packs
# dist/brisoka-level-ed-win64.zip: mapeditor.exe, bkmtool.exe, tiles/, images/, maps/
# with the example map, README.txt and LICENSE.txt. Unzipped anywhere, the
# editor runs from its folder on 64-bit Windows; it needs no DLL of its own.
# Beside it, the installer dist/brisoka-level-ed-<version>-x64.msi (wixl,
# packaging/windows/brisoka-level-ed.wxs), installed and removed under Wine
# by tests/windows/msi_test.sh.
source "$(dirname "$0")/scripts/setup.sh"
source "$ROOT/scripts/windows.sh"
ensure_packages "${JOV_PACKAGES[@]}" "${JOV_WINDOWS_PACKAGES[@]}"
build_windows

EXE="$WIN_BUILD/bin/mapeditor.exe"
"$ROOT/tests/windows/check_imports.sh" "$EXE"
"$ROOT/tests/windows/check_imports.sh" "$WIN_BUILD/bin/bkmtool.exe"

ASSETS="$ROOT/assets"
for file in tiles/worldtile.png images/UIBackground.bmp maps/example.bkm; do
  [ -f "$ASSETS/$file" ] || { echo "Missing $ASSETS/$file (make it with build/bin/make_assets assets)" >&2; exit 1; }
done

STAGE="$WIN_BUILD/package"
rm -rf "$STAGE"
mkdir -p "$STAGE/tiles" "$STAGE/images" "$STAGE/maps"
# Without the debugging sections: a third of the size.
x86_64-w64-mingw32-strip -o "$STAGE/mapeditor.exe" "$EXE"
x86_64-w64-mingw32-strip -o "$STAGE/bkmtool.exe" "$WIN_BUILD/bin/bkmtool.exe"
cp "$ASSETS/tiles/worldtile.png" "$STAGE/tiles/"
cp "$ASSETS/images/UIBackground.bmp" "$STAGE/images/"
cp "$ASSETS/maps/example.bkm" "$STAGE/maps/"
sed 's/$/\r/' "$ROOT/LICENSE" >"$STAGE/LICENSE.txt"
# Windows line ends, for Notepad.
sed 's/$/\r/' >"$STAGE/README.txt" <<'TEXT'
Brisoka Level Ed - v.1 (BETA)

Run mapeditor.exe, from this folder or through a shortcut: it reads
tiles\worldtile.png and images\UIBackground.bmp from the folder it is
started in, or from here when that has no tileset, and its file dialogs
start in maps\ beside them.
A map named on the command line (mapeditor.exe maps\example.bkm) is opened
at start; the installer makes a double-click on a .bkm file do the same.
When tiles\worldtile.png changes while the editor runs, it is loaded again
within a second, the cells unchanged; a picture that cannot be used keeps
the old tiles, and a strip along the bottom of the map view says why.

Keys (F1 in the editor shows them over the map view):

  left button                paint the selected tile; dragged, a stroke
  right button               paint tile 0 (the ground), the same way
  Shift + left / right drag  a rectangle of the selected tile / of tile 0
  middle button              pick the tile of the cell under the cursor
  F                          fill the connected cells of the same tile
  Ctrl+left drag / Ctrl+A    select a rectangle of cells / the whole map
  left drag in selection     move the selected cells
  Delete                     set the selected cells to tile 0
  Ctrl+C / Ctrl+X            copy / cut the selected cells (also as CSV text)
  Ctrl+V                     paste: a stamp placed by each click
  palette drag               in the palette: a block of tiles as a stamp
  Shift+F                    replace every cell like the one under the cursor
  Tab                        open / close the tile palette
  Space / Shift+Space        next / previous tile
  arrow keys                 scroll the view
  wheel / Shift+wheel        scroll the view vertically / horizontally
  Ctrl+wheel                 zoom in / out (1/4, 1/2, 1, 2) about the
                             cell under the pointer
  + / -                      zoom in / out about the view's centre
  0                          back to zoom 1
  M                          the whole map / back to the zoom before
  G                          show / hide the grid between the cells
  F1                         show every key, until any key is pressed
  Ctrl+Z                     undo the last stroke, rectangle or fill
  Ctrl+Y / Ctrl+Shift+Z      redo
  Ctrl+N / Ctrl+O            a new, empty map / open a map file (.bkm)
  Ctrl+S / Ctrl+Shift+S      save the map file (.bkm) / save again to
                             the same file, no dialog
  Ctrl+E                     export the map as text (.txt)
  Escape                     close the palette, cancel a rectangle or a
                             move, drop a stamp, clear the selection,
                             otherwise quit

bkmtool.exe is the command line (bkmtool.exe --help): map information,
text export, pictures, and conversion to and from Tiled's formats.

Map files are the same on Windows and Linux. 64-bit Windows 10 or later.
TEXT

mkdir -p "$ROOT/dist"
ZIP="$ROOT/dist/brisoka-level-ed-win64.zip"
rm -f "$ZIP"
(cd "$STAGE" && python3 -m zipfile -c "$ZIP" mapeditor.exe bkmtool.exe README.txt LICENSE.txt tiles images maps)
python3 - "$ZIP" <<'PY'
import sys, zipfile
want = {"mapeditor.exe", "bkmtool.exe", "README.txt", "LICENSE.txt", "tiles/worldtile.png", "images/UIBackground.bmp", "maps/example.bkm"}
names = {n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")}
if names != want:
    sys.exit("%s holds %s, expected %s" % (sys.argv[1], sorted(names), sorted(want)))
PY
echo "Made $ZIP ($(stat -c %s "$ZIP") bytes)"

# The installer: the zip's files, the icon and the source in a folder of
# their own (wixl takes file names relative to it).
VERSION=$(sed -n 's/^#define BRISOKA_VERSION "\(.*\)"$/\1/p' "$WIN_BUILD/generated/brisoka_version.h")
MSI_STAGE="$WIN_BUILD/msi"
rm -rf "$MSI_STAGE"
cp -r "$STAGE" "$MSI_STAGE"
cp "$ROOT/editor/mapeditor.ico" "$ROOT/packaging/windows/brisoka-level-ed.wxs" "$MSI_STAGE/"
MSI="$ROOT/dist/brisoka-level-ed-${VERSION}-x64.msi"
rm -f "$MSI"
(cd "$MSI_STAGE" && wixl -a x64 -D "Version=$VERSION" -o "$MSI" brisoka-level-ed.wxs)
echo "Made $MSI ($(stat -c %s "$MSI") bytes)"
trap stop_wine EXIT
start_wine
"$ROOT/tests/windows/msi_test.sh" "$MSI" "$STAGE"
stop_wine
