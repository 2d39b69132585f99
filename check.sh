#!/usr/bin/env bash
# Reliability checks that take longer than ./test.sh (allow up to 20 minutes):
#
#   ./check.sh              every step below, in order
#   ./check.sh STEP...      only the named steps
#
# Steps:
#   asan_e2e       the editor built with AddressSanitizer and UBSan (leak
#                  check at exit) runs every end-to-end scenario once
#   valgrind_e2e   the normal build runs the start-paint-save-close scenario
#                  once under valgrind memcheck
#
# Each step is a function named step_<name>; a new one is added by writing
# the function and putting its name in STEPS. Every step runs even when an
# earlier one failed; the summary lists each with its result and time.
source "$(dirname "$0")/scripts/setup.sh"

STEPS=(asan_e2e valgrind_e2e)

# The scenario valgrind runs, and how much slower than normal it may be.
VALGRIND_TEST="${JOV_CHECK_VALGRIND_TEST:-e2e_editor_paint}"
VALGRIND_TIME_SCALE="${JOV_CHECK_VALGRIND_TIME_SCALE:-10}"

step_asan_e2e() {
  configure_and_build build-asan -DJOV_SANITIZE=ON -DJOV_BENCH=OFF
  (cd "$ROOT/build-asan" \
    && ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" JOV_E2E_TIME_SCALE=3 \
       ctest --output-on-failure --no-tests=error -L e2e)
}

step_valgrind_e2e() {
  ensure_packages valgrind
  configure_and_build build
  # Definite leaks only: GLib's type system keeps blocks that memcheck can
  # only call "possibly lost".
  local wrapper="valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite"
  wrapper+=" --show-leak-kinds=definite --num-callers=40"
  wrapper+=" --suppressions=$ROOT/tests/e2e/valgrind.supp"
  (cd "$ROOT/build" \
    && JOV_E2E_WRAPPER="$wrapper" JOV_E2E_TIME_SCALE="$VALGRIND_TIME_SCALE" \
       ctest --output-on-failure --no-tests=error -R "^${VALGRIND_TEST}\$")
}

ensure_packages "${JOV_PACKAGES[@]}"

selected=("$@")
[ ${#selected[@]} -eq 0 ] && selected=("${STEPS[@]}")
for step in "${selected[@]}"; do
  if ! declare -F "step_$step" >/dev/null; then
    echo "unknown step: $step (steps: ${STEPS[*]})" >&2
    exit 2
  fi
done

results=()
failed=0
for step in "${selected[@]}"; do
  echo "=== $step"
  start=$SECONDS
  status=0
  # In a subshell of its own, so that a failing command ends the step (set -e
  # holds there) and not the script; run after "||" set -e would not hold.
  ( "step_$step" ) &
  wait $! || status=$?
  if [ "$status" -eq 0 ]; then
    results+=("$(printf '%-14s passed  %4d s' "$step" $((SECONDS - start)))")
  else
    results+=("$(printf '%-14s FAILED  %4d s (exit %d)' "$step" $((SECONDS - start)) "$status")")
    failed=1
  fi
done

echo "=== summary"
printf '%s\n' "${results[@]}"
if [ "$failed" -ne 0 ]; then
  echo "Reliability checks failed." >&2
  exit 1
fi
echo "All reliability checks passed."
