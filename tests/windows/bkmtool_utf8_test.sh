#!/usr/bin/env bash
# bkmtool.exe under Wine on a map in a folder named in Cyrillic, given on
# the command line as UTF-8: "info" reads it and names it as given.
#   bkmtool_utf8_test.sh BKMTOOL.exe MAP.bkm
set -uo pipefail
EXE="${1:?usage: bkmtool_utf8_test.sh BKMTOOL.exe MAP.bkm}"
MAP="${2:?usage: bkmtool_utf8_test.sh BKMTOOL.exe MAP.bkm}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/jov-bkmtool-utf8.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/Карты"
cp "$MAP" "$WORK/Карты/моя.bkm"
(cd "$WORK" && timeout 60 wine "$EXE" info "Карты/моя.bkm") </dev/null >"$WORK/out.txt" 2>&1
status=$?
out="$(tr -d '\r' <"$WORK/out.txt")"
echo "$out"
[ "$status" -eq 0 ] || { echo "FAIL: bkmtool.exe info exited with $status" >&2; exit 1; }
grep -qx 'file: Карты/моя.bkm' <<<"$out" || { echo "FAIL: the file is not named as given" >&2; exit 1; }
grep -qx 'cells: 5184 (64 columns x 81 rows)' <<<"$out" || { echo "FAIL: no cells read" >&2; exit 1; }
echo "bkmtool.exe read Карты/моя.bkm"
