#!/usr/bin/env bash
# A built program names its source files as the project does: the texts it
# can show (its data, debug information left out) hold no path of the
# machine that built it, and do hold the project's own name of a file an
# assertion report names.
#
#   source_paths_test.sh OBJCOPY PROGRAM SOURCE_DIR NAME
set -euo pipefail
OBJCOPY="${1:?usage: source_paths_test.sh OBJCOPY PROGRAM SOURCE_DIR NAME}"
PROGRAM="${2:?}"
SOURCE_DIR="${3:?}"
NAME="${4:?}"

STRIPPED="$(mktemp)"
trap 'rm -f "$STRIPPED"' EXIT
"$OBJCOPY" --strip-debug "$PROGRAM" "$STRIPPED"

if grep -q -a -F "$SOURCE_DIR" "$STRIPPED"; then
  echo "FAIL: $PROGRAM holds the build machine's source path $SOURCE_DIR:" >&2
  grep -a -o -F "$SOURCE_DIR" "$STRIPPED" | head -n 3 >&2
  exit 1
fi
grep -q -a -F "$NAME" "$STRIPPED" || { echo "FAIL: $PROGRAM does not name $NAME" >&2; exit 1; }
echo "$PROGRAM names $NAME, and no path under $SOURCE_DIR"
