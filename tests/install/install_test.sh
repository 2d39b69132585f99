#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then everything is checked and
# run from there:
#
#   install_test.sh BUILD OUTDIR VERSION
#
# VERSION is the project's, which bkmtool must tell.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SOURCE="$(cd "$HERE/../.." && pwd)"
BUILD="${1:?usage: install_test.sh BUILD OUTDIR VERSION}"
OUT="${2:?usage: install_test.sh BUILD OUTDIR VERSION}"
VERSION="${3:?usage: install_test.sh BUILD OUTDIR VERSION}"
source "$HERE/installed_checks.sh"

rm -rf "$OUT"
mkdir -p "$OUT"
PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/jov-install.XXXXXX")/prefix"
trap 'rm -rf "$(dirname "$PREFIX")"' EXIT

cmake --install "$BUILD" --prefix "$PREFIX" >"$OUT/install.log" 2>&1 \
  || fail "cmake --install failed:
$(cat "$OUT/install.log")"

check_tree "$PREFIX" ""
# The bundled data is installed as it is in the source tree.
for file in tiles/worldtile.png images/UIBackground.bmp maps/example.bkm; do
  cmp -s "$SOURCE/assets/$file" "$PREFIX/share/brisoka-level-ed/$file" \
    || fail "share/brisoka-level-ed/$file differs from assets/$file"
done
check_programs "$PREFIX" "$VERSION"
check_manual "$PREFIX/share/man/man1/bkmtool.1" "$PREFIX"
show_page "$PREFIX/share/man/man1/brisoka-level-ed.1"
check_desktop_entry "$PREFIX"
check_file_type "$PREFIX"
"$HERE/launch_check.sh" "$PREFIX" "$OUT/launch" || fail "the installed launcher"
rm -rf "$OUT"
echo "install into $PREFIX: every check passed"
