#!/usr/bin/env bash
# Runs a command on a private X server: run_with_xvfb.sh PROGRAM [ARGS...]
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/xvfb.sh"

[ $# -ge 1 ] || fail "usage: run_with_xvfb.sh PROGRAM [ARGS...]"
start_xvfb
export JOV_E2E_SCREEN_WIDTH=1280 JOV_E2E_SCREEN_HEIGHT=1024
"$@"
