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
# The README, with Windows line ends for Notepad: written at build time by
# the native tree from packaging/windows/README.txt.in and the key list, in
# the words of the manual page (tools/keydocs).
cmake -S "$ROOT" -B "$ROOT/build" >/dev/null
cmake --build "$ROOT/build" -j "$JOBS" --target key_docs >/dev/null
cp "$ROOT/build/packaging/README.txt" "$STAGE/README.txt"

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
