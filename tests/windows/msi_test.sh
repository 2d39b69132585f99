#!/usr/bin/env bash
# The installer under Wine, inside a session of scripts/windows.sh
# (start_wine): msiexec /i ... /qn installs for the user alone, every file
# matching the folder the MSI was made from; the Start-menu shortcut starts
# the installed editor in its folder (started as the link says, its window
# shows, it stays up and Escape ends it with exit code 0); .bkm files open
# in it; the product is registered for Add/Remove Programs; the open
# command, given a map (a name with a blank, outside the install folder),
# starts the editor with that map open; bkmtool runs from there; msiexec /x
# removes every file, the shortcuts, the file type and the registration.
#
#   msi_test.sh MSI STAGE     (STAGE: the files the MSI was made from)
set -euo pipefail
MSI="$1"
STAGE="$2"
fail() {
  echo "msi_test: $*" >&2
  exit 1
}
[ -n "${JOV_WINE_SESSION:-}" ] || fail "run inside start_wine (scripts/windows.sh)"
command -v msiinfo >/dev/null || fail "msiinfo (msitools) is missing"

win() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
winpath() { winepath -u "$(win cmd /c echo "%$1%")"; }
reg_value() { # KEY [VALUE]: the data of a value, empty if there is none
  local args=(/ve)
  [ $# -lt 2 ] || args=(/v "$2")
  win reg query "$1" "${args[@]}" | sed -n 's/^ *[^ ].*  *REG_[A-Z_]*  *//p' | head -n 1 || true
}
msi_table() { msiinfo export "$MSI" "$1" | tail -n +4 | tr -d '\r'; }

PRODUCT=$(msi_table Property | awk -F '\t' '$1 == "ProductCode" { print $2 }')
[ -n "$PRODUCT" ] || fail "no ProductCode in $MSI"
[ -z "$(msi_table Property | awk -F '\t' '$1 == "ALLUSERS"')" ] || fail "ALLUSERS is set: not a per-user install"
# Word Count 8: no elevated privileges needed.
source_flags=$(msiinfo suminfo "$MSI" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
[ $((source_flags & 8)) -ne 0 ] || fail "the package asks for elevated privileges (Source: $source_flags)"

LOCAL=$(winpath LOCALAPPDATA)
ROAMING=$(winpath APPDATA)
DIR="$LOCAL/Programs/Brisoka Level Ed"
MENU="$ROAMING/Microsoft/Windows/Start Menu/Programs/Brisoka Level Ed"
WIN_MSI=$(winepath -w "$MSI")

# A run before may have left it installed.
wine msiexec /x "$WIN_MSI" /qn </dev/null >/dev/null 2>&1 || true
[ ! -e "$DIR" ] || fail "$DIR is there before the install"

wine msiexec /i "$WIN_MSI" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /i failed"
expected=$(cd "$STAGE" && find . -type f ! -name '*.wxs' ! -name '*.ico' | sort)
installed=$(cd "$DIR" 2>/dev/null && find . -type f | sort) || fail "nothing in $DIR"
[ "$installed" = "$expected" ] || fail "installed files:
$installed
expected:
$expected"
while read -r file; do
  cmp -s "$STAGE/$file" "$DIR/$file" || fail "the installed $file differs from the package's"
done <<<"$expected"

# The shortcut, in the MSI and as installed.
shortcut=$(msi_table Shortcut | awk -F '\t' '$1 == "EditorShortcut" { print $2 "|" $5 "|" $12 }')
[ "$shortcut" = "MenuDir|[INSTALLDIR]mapeditor.exe|INSTALLDIR" ] || fail "Shortcut table row: $shortcut"
LNK="$MENU/Brisoka Level Ed.lnk"
[ -f "$LNK" ] || fail "no $LNK"
# The link's target and working folder (MS-SHLLINK: the LinkInfo's local
# base path; the string data after it, WORKING_DIR third of those present).
read -r -d '' LNK_READER <<'PY' || true
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"\x4c\0\0\0", "not a shell link"
flags = struct.unpack_from("<I", data, 20)[0]
at = 76
if flags & 1:  # HasLinkTargetIDList
    at += 2 + struct.unpack_from("<H", data, at)[0]
assert flags & 2, "no LinkInfo"
info = data[at:]
base = struct.unpack_from("<I", info, 16)[0]
target = info[base:info.index(b"\0", base)].decode("latin-1")
at += struct.unpack_from("<I", info, 0)[0]
unicode = flags & 0x80
strings = {}
for bit in (0x04, 0x08, 0x10, 0x20, 0x40):  # name, relative path, working dir, arguments, icon
    if flags & bit:
        count = struct.unpack_from("<H", data, at)[0]
        size = count * (2 if unicode else 1)
        strings[bit] = data[at + 2:at + 2 + size].decode("utf-16-le" if unicode else "latin-1")
        at += 2 + size
print(target)
print(strings.get(0x10, ""))
PY
{ read -r target; read -r workdir; } < <(python3 -c "$LNK_READER" "$LNK") || fail "cannot read $LNK"
[ "$(winepath -u "$target")" = "$DIR/mapeditor.exe" ] || fail "the shortcut points at $target, not $DIR/mapeditor.exe"
workdir_unix=$(winepath -u "$workdir")
[ "${workdir_unix%/}" = "$DIR" ] || fail "the shortcut starts in \"$workdir\", not $DIR"

# Started as the shortcut starts it, the editor shows its window, stays up
# (it found its data there), and Escape ends it with exit code 0.
TITLE_RE='^Brisoka Level Ed - v\.1 \(BETA\)$'
(cd "$workdir_unix" && exec wine "$target") </dev/null >/dev/null 2>&1 &
EDITOR_PID=$!
stop_editor() {
  if kill -0 "$EDITOR_PID" 2>/dev/null; then
    timeout 20 wine taskkill /F /IM mapeditor.exe </dev/null >/dev/null 2>&1
    wait "$EDITOR_PID" 2>/dev/null
  fi
}
trap stop_editor EXIT
WID=""
for _ in $(seq 300); do
  WID=$(xdotool search --onlyvisible --name "$TITLE_RE" 2>/dev/null | head -n 1 || true)
  [ -n "$WID" ] && break
  kill -0 "$EDITOR_PID" 2>/dev/null || fail "the shortcut's editor ended before its window showed"
  sleep 0.1
done
[ -n "$WID" ] || fail "the shortcut's editor showed no window within 30 s"
sleep 2
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the shortcut's editor ended on its own"
# Without a window manager the focus follows the pointer.
eval "$(xdotool getwindowgeometry --shell "$WID")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.3
xdotool key Escape
for _ in $(seq 200); do
  kill -0 "$EDITOR_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$EDITOR_PID" 2>/dev/null && fail "the shortcut's editor did not end after Escape"
editor_status=0
wait "$EDITOR_PID" || editor_status=$?
[ "$editor_status" -eq 0 ] || fail "the shortcut's editor ended with exit code $editor_status"
trap - EXIT

# The file type.
[ "$(reg_value 'HKCU\Software\Classes\.bkm')" = BrisokaLevelEd.Map ] || fail ".bkm is not BrisokaLevelEd.Map"
command=$(reg_value 'HKCU\Software\Classes\BrisokaLevelEd.Map\shell\open\command')
[ "$command" = "\"$(winepath -w "$DIR/mapeditor.exe")\" \"%1\"" ] || fail "open command: $command"
# What a double-click runs: the program with the map as its one argument.
MAP="$LOCAL/Temp/my level.bkm"
mkdir -p "$(dirname "$MAP")"
cp "$STAGE/maps/example.bkm" "$MAP"
(cd "$DIR" && exec wine "$DIR/mapeditor.exe" "$(winepath -w "$MAP")") </dev/null >/dev/null 2>&1 &
EDITOR_PID=$!
opened=""
for _ in $(seq 1 80); do
  opened=$(xdotool search --onlyvisible --name '^Brisoka Level Ed - v\.1 \(BETA\) - my level\.bkm$' 2>/dev/null \
           | head -n 1 || true)
  [ -z "$opened" ] || break
  sleep 0.5
done
if [ -n "$opened" ]; then
  xdotool windowfocus --sync "$opened" 2>/dev/null && xdotool key Escape
  for _ in $(seq 1 40); do
    kill -0 "$EDITOR_PID" 2>/dev/null || break
    sleep 0.5
  done
fi
{ kill "$EDITOR_PID" 2>/dev/null && wait "$EDITOR_PID" 2>/dev/null; } || true
rm -f "$MAP"
[ -n "$opened" ] || fail "the open command with a map shows no window with the map open (titled \"... - my level.bkm\")"

# The product's own registration, which Add/Remove Programs lists: the
# per-user product key (the packed product code) with its name.
PACKED=$(python3 -c 'import sys
g = sys.argv[1].strip("{}").split("-")
flip = lambda s: "".join(s[i + 1] + s[i] for i in range(0, len(s), 2))
print(g[0][::-1] + g[1][::-1] + g[2][::-1] + flip(g[3]) + flip(g[4]))' "$PRODUCT")
PRODUCT_KEY="HKCU\\Software\\Microsoft\\Installer\\Products\\$PACKED"
[ "$(reg_value "$PRODUCT_KEY" ProductName)" = "Brisoka Level Ed" ] || fail "the product is not registered ($PRODUCT_KEY)"
# Its uninstall entry (Wine keeps a per-user product's in HKLM).
UNINSTALL="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PRODUCT"
uninstall_entry() { reg_value "HKCU\\$UNINSTALL" UninstallString; reg_value "HKLM\\$UNINSTALL" UninstallString; }
uninstall_entry | grep -qi "msiexec.*$PRODUCT" || fail "no uninstall entry for $PRODUCT"

# The installed command line runs, from its folder.
version=$(cd "$DIR" && win ./bkmtool.exe --version) || fail "the installed bkmtool.exe does not run"
[ -n "$version" ] || fail "the installed bkmtool.exe --version printed nothing"

wine msiexec /x "$WIN_MSI" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /x failed"
[ ! -e "$DIR" ] || fail "left after the uninstall: $(find "$DIR")"
[ ! -e "$MENU" ] || fail "left after the uninstall: $(find "$MENU")"
[ -z "$(reg_value 'HKCU\Software\Classes\.bkm')" ] || fail ".bkm is still registered"
[ -z "$(reg_value 'HKCU\Software\Classes\BrisokaLevelEd.Map\shell\open\command')" ] || fail "the open command is left"
[ -z "$(reg_value "$PRODUCT_KEY" ProductName)" ] || fail "the product is still registered"
[ -z "$(uninstall_entry)" ] || fail "the uninstall entry is left"
echo "msi_test: $(basename "$MSI") installed per user, shortcut, .bkm type (a map opened with it) and entry checked, uninstalled clean"
