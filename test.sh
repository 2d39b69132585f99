#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (unit and end-to-end cases), then the sanitizer build (unit cases).
source "$(dirname "$0")/scripts/setup.sh"
ensure_packages "${JOV_PACKAGES[@]}"

configure_and_build build
(cd "$ROOT/build" && ctest --output-on-failure -j "$JOBS")

configure_and_build build-asan -DJOV_SANITIZE=ON -DJOV_BENCH=OFF
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" -L unit)
echo "All tests passed."
