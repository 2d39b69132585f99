#!/usr/bin/env bash
# The present at scale 2 against scale 1 (bench/presentscale_main.cpp) on a
# private X server big enough for the doubled window.
#
#   presentscale.sh BIN [ROUNDS]
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/tests/e2e/xvfb.sh"
BIN="${1:?usage: presentscale.sh BIN [ROUNDS]}"
start_xvfb 2560x1600
"$BIN/presentscale" "${2:-30}"
