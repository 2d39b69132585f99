#!/usr/bin/env bash
# The Debian package made by ./package-linux.sh, checked without installing
# it: its control fields and file list (dpkg-deb), then unpacked into a
# temporary folder (dpkg-deb -x) and run from there, which the launcher
# allows because it finds everything relative to itself.
#
#   package_test.sh DEB VERSION
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
DEB="${1:?usage: package_test.sh DEB VERSION}"
VERSION="${2:?usage: package_test.sh DEB VERSION}"
source "$HERE/installed_checks.sh"
SOURCE="$(cd "$HERE/../.." && pwd)"

[ -f "$DEB" ] || fail "no package $DEB"
[ "$(basename "$DEB")" = "brisoka-level-ed_${VERSION}_amd64.deb" ] || fail "package name $(basename "$DEB")"

field() {
  dpkg-deb -f "$DEB" "$1"
}
[ "$(field Package)" = brisoka-level-ed ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), expected $VERSION"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
grep -Eq '^[^<>]+ <[^@<>]+@[^@<>]+>$' <<<"$(field Maintainer)" || fail "Maintainer: \"$(field Maintainer)\""
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "Description: a summary and a long description expected, saw:
$description"
# Depends comes from dpkg-shlibdeps: the libraries the programs link, each
# with a lowest version.
depends=$(field Depends)
for library in libc6 libstdc++6 libpng16-16 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libgtk-3-0 libfontconfig1; do
  sed 's/, /\n/g' <<<"$depends" | grep -q "^$library (>= [^)]*)$" || fail "Depends lacks $library: $depends"
done

UNPACKED="$(mktemp -d "${TMPDIR:-/tmp}/jov-deb.XXXXXX")"
OUT="$UNPACKED/logs"
trap 'rm -rf "$UNPACKED"' EXIT
# Everything under /usr, nothing else, and no file twice.
listing=$(dpkg-deb -c "$DEB" | awk '{ print $NF }' | grep -v '/$')
outside=$(grep -v '^\./usr/' <<<"$listing" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
[ -z "$(dpkg-deb -c "$DEB" | awk '$2 != "root/root"')" ] || fail "files not owned by root"

dpkg-deb -x "$DEB" "$UNPACKED/root" || fail "dpkg-deb -x failed"
PREFIX="$UNPACKED/root/usr"
check_tree "$PREFIX" .gz
[ -f "$PREFIX/share/doc/brisoka-level-ed/changelog.gz" ] || fail "no changelog.gz"
for file in tiles/worldtile.png images/UIBackground.bmp maps/example.bkm; do
  cmp -s "$SOURCE/assets/$file" "$PREFIX/share/brisoka-level-ed/$file" \
    || fail "the package's share/brisoka-level-ed/$file differs from assets/$file"
done
# The copyright file: machine-readable, the program under the Expat (MIT)
# licence, its text that of LICENSE.
copyright="$PREFIX/share/doc/brisoka-level-ed/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat licence"
licence_text=$(awk '/^License: Expat$/ { body = ""; inside = 1; next }
  inside && /^ / { body = body substr($0, 2) "\n"; next }
  { if (inside && body != "") text = body; inside = 0 }
  END { if (inside && body != "") text = body; printf "%s", text }' "$copyright" | sed 's/^\.$//')
[ "$licence_text" = "$(sed -n '/^Permission/,$p' "$SOURCE/LICENSE")" ] \
  || fail "the copyright file's Expat text differs from LICENSE"
check_programs "$PREFIX" "$VERSION"
check_manual "$PREFIX/share/man/man1/bkmtool.1.gz" "$PREFIX"
show_page "$PREFIX/share/man/man1/brisoka-level-ed.1.gz"
check_desktop_entry "$PREFIX"
check_file_type "$PREFIX"
"$HERE/launch_check.sh" "$PREFIX" "$OUT" || fail "the unpacked package's launcher"
echo "package $(basename "$DEB"): fields, files and the unpacked programs checked"
