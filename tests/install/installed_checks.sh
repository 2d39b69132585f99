# Sourced by install_test.sh and package_test.sh: checks of an installed
# tree (a `cmake --install` prefix, or /usr of an unpacked package).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The pieces every install has. SUFFIX is "" or ".gz" for the manual pages.
check_tree() {
  local prefix="$1" suffix="$2" path
  local paths=(
    bin/brisoka-level-ed
    bin/bkmtool
    lib/brisoka-level-ed/mapeditor
    lib/brisoka-level-ed/jovdialogs
    share/brisoka-level-ed/tiles/worldtile.png
    share/brisoka-level-ed/images/UIBackground.bmp
    share/brisoka-level-ed/maps/example.bkm
    share/applications/brisoka-level-ed.desktop
    share/mime/packages/brisoka-level-ed.xml
    share/icons/hicolor/48x48/apps/brisoka-level-ed.png
    share/icons/hicolor/256x256/apps/brisoka-level-ed.png
    "share/man/man1/bkmtool.1$suffix"
    "share/man/man1/brisoka-level-ed.1$suffix"
    share/doc/brisoka-level-ed/copyright
  )
  for path in "${paths[@]}"; do
    [ -f "$prefix/$path" ] || fail "not installed: $path"
  done
  for path in lib/brisoka-level-ed/mapeditor lib/brisoka-level-ed/jovdialogs bin/bkmtool bin/brisoka-level-ed; do
    [ -x "$prefix/$path" ] || fail "$path is not executable"
  done
  # The icons: RGBA PNG pictures of their folder's size.
  local size
  for size in 48 256; do
    python3 - "$prefix/share/icons/hicolor/${size}x${size}/apps/brisoka-level-ed.png" "$size" <<'PY' || exit 1
import struct, sys
path, size = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read(33)
if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
    sys.exit("FAIL: %s is not a PNG file" % path)
w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
if (w, h, depth, colour) != (size, size, 8, 6):
    sys.exit("FAIL: %s is %d x %d, depth %d, colour type %d; expected %d x %d 8-bit RGBA"
             % (path, w, h, depth, colour, size, size))
PY
  done
}

# The installed programs depend on nothing of the build tree: no run path
# into it; bkmtool tells the project's version.
check_programs() {
  local prefix="$1" version="$2" program
  for program in "$prefix/lib/brisoka-level-ed/mapeditor" "$prefix/lib/brisoka-level-ed/jovdialogs" "$prefix/bin/bkmtool"; do
    if readelf -d "$program" | grep -Eq 'R(UN)?PATH'; then
      fail "$program has a run path: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
    fi
  done
  local said status=0
  said=$(cd / && "$prefix/bin/bkmtool" --version 2>&1) || status=$?
  [ $status -eq 0 ] || fail "bkmtool --version: exit $status: $said"
  grep -Eq "(^|[^0-9.])${version//./\\.}([^0-9.]|$)" <<<"$said" \
    || fail "bkmtool --version says \"$said\", expected version $version"
}

# PAGE_TEXT becomes the page as man shows it, which must come without a
# warning from the formatter.
show_page() {
  local page="$1" log warnings
  log=$(mktemp)
  PAGE_TEXT=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --nh --nj --warnings -l "$page" 2>"$log") \
    || fail "man -l $page failed: $(cat "$log")"
  warnings=$(cat "$log"); rm -f "$log"
  [ -z "$warnings" ] || fail "man -l $page: formatter warnings:
$warnings"
  [ -n "$PAGE_TEXT" ] || fail "man -l $page shows nothing"
}

# bkmtool's page has every part a reader looks for, and names exactly the
# subcommands and options that bkmtool's --help names.
check_manual() {
  local page="$1" prefix="$2" text word help sub
  show_page "$page"
  text="$PAGE_TEXT"
  for word in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
    grep -q "^$word" <<<"$text" || fail "$page: no $word section"
  done
  for word in -t -o -d --cells --scale --help --version; do
    grep -Eq -- "(^|[^a-z-])$word([^a-z-]|$)" <<<"$text" || fail "$page: no option $word"
  done
  local exits
  exits=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text" | grep -Eo '^ +[0-9]+' | tr -d ' ' | tr '\n' ' ')
  [ "$exits" = "0 1 2 " ] || fail "$page: exit codes listed: [$exits], expected [0 1 2 ]"
  sed -n '/^EXAMPLES/,/^[A-Z]/p' <<<"$text" | grep -Eq '^ +bkmtool ' || fail "$page: no example command"
  # Every subcommand --help lists (info, export, render and convert at
  # least) is in the synopsis; each one's own --help counts too.
  help=$("$prefix/bin/bkmtool" --help 2>&1)
  local subs
  subs=$(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | awk 'NR > 1 && NF { print $1 }' | tr '\n' ' ')
  [[ " $subs" == *" info export render convert "* ]] || fail "bkmtool --help lists the subcommands [$subs]"
  for sub in $subs; do
    grep -Eq "^ +bkmtool $sub " <<<"$text" || fail "$page: the synopsis lacks the subcommand $sub"
    help+=$'\n'$("$prefix/bin/bkmtool" "$sub" --help 2>&1)
  done
  for word in $(grep -Eo -- '(^|[ ,[])--?[a-zA-Z][a-zA-Z-]*' <<<"$help" | sed 's/^[ ,[]//' | sort -u); do
    grep -Eq -- "(^|[^a-zA-Z-])$word([^a-zA-Z-]|$)" <<<"$text" \
      || fail "$page: bkmtool --help names $word, the manual page does not"
  done
  # And the other way: no option in the page that the program does not know.
  for word in $(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text" | grep -E '^ +-' \
                | grep -Eo -- '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ,' | sort -u); do
    grep -Eq -- "(^|[^a-zA-Z-])$word([^a-zA-Z-]|$)" <<<"$help" \
      || fail "$page: the manual page lists $word, bkmtool --help does not"
  done
}

# The menu entry: valid for desktop-file-validate, in the two categories,
# naming the installed launcher and icon.
check_desktop_entry() {
  local prefix="$1" entry="$1/share/applications/brisoka-level-ed.desktop" said
  said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry:
$said"
  grep -qx 'Categories=Graphics;Development;' "$entry" || fail "$entry: Categories is not Graphics;Development;"
  grep -qx 'Type=Application' "$entry" || fail "$entry: not Type=Application"
  grep -qx 'Icon=brisoka-level-ed' "$entry" || fail "$entry: Icon is not brisoka-level-ed"
  local command
  command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ "$command" = brisoka-level-ed ] || fail "$entry: Exec runs \"$command\", expected brisoka-level-ed"
  [ -x "$prefix/bin/$command" ] || fail "$entry: Exec names $command, not in bin/"
  # A map opened from the file manager is passed on; docks match the window.
  grep -qx 'Exec=brisoka-level-ed %f' "$entry" || fail "$entry: Exec does not pass the file (%f)"
  grep -qx 'StartupWMClass=brisoka-level-ed' "$entry" || fail "$entry: no StartupWMClass=brisoka-level-ed"
  grep -qx 'MimeType=application/x-brisoka-map;' "$entry" || fail "$entry: MimeType is not application/x-brisoka-map;"
  [ -n "$said" ] && echo "desktop-file-validate: $said"
  return 0
}

# The map file type as a desktop sees it, with nothing but the tree's files
# registered (a private XDG_DATA_HOME, no system data): a .bkm file and a
# map without the extension (the header's magic) are
# application/x-brisoka-map, other bytes are not, and the menu entry is the
# type's application; on a generic desktop (mimetype) and on GNOME (gio).
check_file_type() {
  local prefix="$1" home desktop file want seen
  home=$(mktemp -d "${TMPDIR:-/tmp}/jov-mime.XXXXXX")
  mkdir -p "$home/mime/packages" "$home/applications" "$home/none"
  cp "$prefix/share/mime/packages/brisoka-level-ed.xml" "$home/mime/packages/"
  cp "$prefix/share/applications/brisoka-level-ed.desktop" "$home/applications/"
  XDG_DATA_HOME="$home" update-mime-database "$home/mime" || fail "update-mime-database refuses brisoka-level-ed.xml"
  update-desktop-database "$home/applications" || fail "update-desktop-database failed"
  cp "$prefix/share/brisoka-level-ed/maps/example.bkm" "$home/level.bkm"
  cp "$prefix/share/brisoka-level-ed/maps/example.bkm" "$home/level"
  # A map's size, but version 2 and no extension.
  { printf '\002\000\000\000\010\011\010\011\000\121\000\000'; head -c 20736 /dev/zero; } >"$home/other"
  for desktop in X-Generic GNOME; do
    for file in level.bkm level other; do
      want=application/x-brisoka-map
      [ "$file" != other ] || want=application/octet-stream
      seen=$(env XDG_DATA_HOME="$home" XDG_DATA_DIRS="$home/none" XDG_CURRENT_DESKTOP=$desktop \
             xdg-mime query filetype "$home/$file" 2>&1)
      [ "$seen" = "$want" ] || { rm -rf "$home"; fail "xdg-mime query filetype $file ($desktop): \"$seen\", expected $want"; }
    done
    seen=$(env XDG_DATA_HOME="$home" XDG_DATA_DIRS="$home/none" XDG_CURRENT_DESKTOP=$desktop \
           xdg-mime query default application/x-brisoka-map 2>&1)
    [ "$seen" = brisoka-level-ed.desktop ] \
      || { rm -rf "$home"; fail "xdg-mime query default application/x-brisoka-map ($desktop): \"$seen\""; }
  done
  rm -rf "$home"
}
