#!/usr/bin/env bash
# Installs what is missing, checks the tree's formatting and includes,
# builds, and runs every test: the normal build
# (unit, end-to-end and install cases), the Debian package, the sanitizer
# build (unit cases), then the Windows build under Wine (label windows).
source "$(dirname "$0")/scripts/setup.sh"
source "$ROOT/scripts/windows.sh"
ensure_packages "${JOV_PACKAGES[@]}" "${JOV_CHECK_TOOLS[@]}" "${JOV_PACKAGE_TOOLS[@]}" "${JOV_WINDOWS_PACKAGES[@]}"
trap stop_wine EXIT

"$ROOT/scripts/check_tree.sh"
configure_and_build build
(cd "$ROOT/build" && ctest --output-on-failure -j "$JOBS")

# The Debian package, checked and run unpacked (never installed here).
"$ROOT/package-linux.sh"
VERSION=$(sed -n 's/^#define BRISOKA_VERSION "\(.*\)"$/\1/p' "$ROOT/build-package/generated/brisoka_version.h")
"$ROOT/tests/install/package_test.sh" "$ROOT/dist/brisoka-level-ed_${VERSION}_amd64.deb" "$VERSION"

configure_and_build build-asan -DJOV_SANITIZE=ON -DJOV_BENCH=OFF
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" -L unit)

build_windows
test_windows
"$ROOT/package-windows.sh"
echo "All tests passed."
