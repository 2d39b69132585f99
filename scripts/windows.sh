# Sourced by test.sh and package-windows.sh (after scripts/setup.sh): the
# Windows build with mingw-w64, and Wine to run what it makes.
#
#   build_windows     cross-builds libpng and GoogleTest (cached), then the
#                     library, the editor and the tests into build-win/bin/
#   start_wine        a private X server (Xvfb) and a private Wine prefix
#                     (build-win/wineprefix) with its server, kept running
#                     until stop_wine; exports DISPLAY
#   stop_wine         ends that Wine server, everything it runs, and Xvfb
#   test_windows      runs every case labelled windows (ctest) between the two
#
# Nothing here touches another prefix, server or display.

WIN_BUILD="$ROOT/build-win"

build_windows() {
  source "$ROOT/scripts/windows-deps.sh"
  cmake -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DJOV_WIN_DEPS="$WIN_BUILD/deps/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$WIN_BUILD" -j "$JOBS"
}

export WINEPREFIX="$WIN_BUILD/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# Wine maps Windows file names to the system's through the locale's
# character set: a UTF-8 locale, or folders named in other scripts cannot
# be reached (a bare machine has no locale set at all).
export LC_ALL=C.UTF-8
# No Mono or Gecko installer, no menu entries or file associations.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

WINE_STARTED=0
WIN_XVFB_PID=""

# A prefix made once: the settings that keep runs unattended are in its stamp.
ensure_wine_prefix() {
  local settings="no crash dialog; unmanaged windows"
  if [ -f "$WINEPREFIX/.jov-stamp" ] && [ "$(cat "$WINEPREFIX/.jov-stamp")" = "$settings" ]; then
    return 0
  fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  echo "Wine: making the prefix $WINEPREFIX"
  (unset DISPLAY; wineboot -i </dev/null >/dev/null 2>&1)
  # A crash must end the process, not open a dialog that waits for a click.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  # Without a window manager: windows with Wine's own frames, and no 2 s
  # stall after each dialog closes.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  wineserver -w
  echo "$settings" >"$WINEPREFIX/.jov-stamp"
}

# Xvfb on a display it picks itself (-displayfd): no guessing at numbers
# another test may hold.
start_win_xvfb() {
  local fifo number=""
  fifo="$(mktemp -u "${TMPDIR:-/tmp}/jov-win-xvfb.XXXXXX")"
  mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset 7>"$fifo" </dev/null >/dev/null 2>&1 &
  WIN_XVFB_PID=$!
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  # What the contract suite expects of the display.
  export JOV_E2E_SCREEN_WIDTH=1280 JOV_E2E_SCREEN_HEIGHT=1024
}

# The server and Wine's services start with their own standard streams:
# otherwise a reader of a test's output waits for them to close it.
start_wine() {
  ensure_wine_prefix
  start_win_xvfb
  wineserver -p </dev/null >/dev/null 2>&1
  WINE_STARTED=1
  wine wineboot </dev/null >/dev/null 2>&1
  # The end-to-end cases run only inside this session.
  export JOV_WINE_SESSION="$WINEPREFIX"
}

stop_wine() {
  if [ "$WINE_STARTED" -eq 1 ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    WINE_STARTED=0
  fi
  if [ -n "$WIN_XVFB_PID" ]; then
    kill "$WIN_XVFB_PID" 2>/dev/null || true
    wait "$WIN_XVFB_PID" 2>/dev/null || true
    WIN_XVFB_PID=""
  fi
}

test_windows() {
  start_wine
  local status=0
  (cd "$WIN_BUILD" && ctest --output-on-failure -j "$JOBS" -L windows) || status=$?
  stop_wine
  return $status
}
