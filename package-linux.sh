#!/usr/bin/env bash
# Builds the Debian package dist/brisoka-level-ed_<version>_amd64.deb with
# CPack (a release tree of its own in build-package/, without tests or
# benchmarks) and checks it with lintian: errors fail, warnings are shown.
source "$(dirname "$0")/scripts/setup.sh"
ensure_packages "${JOV_PACKAGES[@]}" "${JOV_PACKAGE_TOOLS[@]}"

# The compiler and linker flags of a Debian build, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$ROOT" && dpkg-buildflags --get "$1"); }
configure_and_build build-package -DJOV_TESTS=OFF -DJOV_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" "-DCMAKE_C_FLAGS=$(flags CPPFLAGS) $(flags CFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)"
VERSION=$(sed -n 's/^#define BRISOKA_VERSION "\(.*\)"$/\1/p' "$ROOT/build-package/generated/brisoka_version.h")
DEB="$ROOT/dist/brisoka-level-ed_${VERSION}_amd64.deb"
rm -f "$DEB"
(cd "$ROOT/build-package" && cpack -G DEB >/dev/null) || { echo "cpack failed (build-package/_CPack_Packages has its logs)" >&2; exit 1; }
[ -f "$DEB" ] || { echo "cpack made no $DEB" >&2; exit 1; }
echo "$DEB"

# lintian fails on errors only; every tag it prints is listed. (It warns
# when run as root, which says nothing about the package.)
lintian_status=0
LINTIAN_OUT=$(lintian --tag-display-limit 0 "$DEB" 2>&1) || lintian_status=$?
LINTIAN_OUT=$(grep -v '^running with root privileges' <<<"$LINTIAN_OUT" || true)
if [ -n "$LINTIAN_OUT" ]; then
  echo "lintian:"
  sed 's/^/  /' <<<"$LINTIAN_OUT"
else
  echo "lintian: no errors, no warnings"
fi
[ "$lintian_status" -eq 0 ] || { echo "lintian reports errors" >&2; exit 1; }
