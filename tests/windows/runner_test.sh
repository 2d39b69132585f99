#!/usr/bin/env bash
# winrun.exe against programs that crash, abort, hang or end with codes a
# POSIX caller cannot see whole: none of them may read as success.
#
#   runner_test.sh BINDIR     (BINDIR holds winrun.exe and misbehave.exe)
set -uo pipefail
BIN="$(cd "${1:?usage: runner_test.sh BINDIR}" && pwd)"
status=0

# case WHAT EXPECTED-CODE EXPECTED-MESSAGE ARGS...
case_of() {
  local what="$1" want="$2" message="$3"; shift 3
  local err code
  err="$(timeout 60 wine "$BIN/winrun.exe" --timeout 5 "$BIN/misbehave.exe" "$@" </dev/null 2>&1 >/dev/null)"
  code=$?
  if [ "$code" -ne "$want" ]; then
    echo "FAIL: $what: exit code $code, expected $want ($err)" >&2
    status=1
  elif [ -n "$message" ] && ! grep -qF "$message" <<<"$err"; then
    echo "FAIL: $what: expected \"$message\" on standard error, saw: $err" >&2
    status=1
  else
    echo "ok: $what: exit code $code"
  fi
}

case_of "a null dereference" 255 "ended with code 0xC0000005" crash
case_of "abort()" 3 "" abort
case_of "a program that never ends" 255 "did not end within 5 s" hang
case_of "exit code 0x100, 0 in its low byte" 255 "ended with code 0x00000100" exit 256
case_of "exit code 7" 7 "" exit 7
case_of "exit code 0" 0 "" exit 0
exit $status
