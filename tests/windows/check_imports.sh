#!/usr/bin/env bash
# check_imports.sh PROGRAM.exe: the program is static, so it imports only
# DLLs that every Windows system has (no zlib1.dll, libpng16.dll,
# libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll).
set -uo pipefail
EXE="${1:?usage: check_imports.sh PROGRAM.exe}"
SYSTEM_DLLS="kernel32.dll user32.dll gdi32.dll comdlg32.dll winmm.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll comctl32.dll"

imports=$(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "FAIL: $EXE: no import table read" >&2; exit 1; }
status=0
for dll in $imports; do
  case " $SYSTEM_DLLS " in
    *" $dll "*) ;;
    *) echo "FAIL: $EXE imports $dll, which is not a system DLL" >&2; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "$EXE imports only system DLLs: $(echo $imports)"
exit $status
