#!/usr/bin/env bash
# Cross-builds the Windows build's own libraries into a cache:
#   build-win/deps/prefix/   static libpng and pugixml (Debian's source
#                            packages of the installed libpng-dev and
#                            libpugixml-dev) and GoogleTest (Debian's
#                            googletest sources), built with mingw-w64, and
#                            the header-only nlohmann-json and CLI11 copied
#                            from the installed packages
# Skipped when the cache was made from the same versions, toolchain file and
# this script. Sourced by scripts/windows.sh; runs on its own too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ensure_packages "${JOV_WINDOWS_PACKAGES[@]}"

DEPS="$ROOT/build-win/deps"
PREFIX="$DEPS/prefix"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"

package_version() {
  dpkg-query -W -f='${Version}' "$1"
}

# Source packages need a deb-src entry; the machine's apt sources list only
# binaries. One is derived from them (same archives, suites and keys).
ensure_source_entries() {
  if apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Version:'; then
    return 0
  fi
  local sources=/etc/apt/sources.list.d/debian.sources
  [ -f "$sources" ] || { echo "No $sources to derive a deb-src entry from" >&2; exit 1; }
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
  sed 's/^Types:.*/Types: deb-src/' "$sources" |
    "${sudo[@]}" tee /etc/apt/sources.list.d/brisoka-deb-src.sources >/dev/null
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq >/dev/null
}

# Versions of the source package to try: the installed libpng-dev's first,
# then the others from the newest down (a mirror may lack some of them).
libpng_source_versions() {
  local installed
  installed="$(package_version libpng-dev)"
  apt-cache showsrc libpng1.6 | awk '/^Version:/ { print $2 }' | sort -u |
    while read -r version; do
      if [ "$version" = "$installed" ]; then echo "0 $version"; else echo "1 $version"; fi
    done | sort -k1,1n -k2,2Vr | cut -d' ' -f2
}

fetch_libpng_source() {
  local version
  for version in $(libpng_source_versions); do
    if (cd "$DEPS/src" && apt-get source -qq --download-only "libpng1.6=$version" >/dev/null 2>&1); then
      (cd "$DEPS/src" && dpkg-source -x --no-copy -q ./libpng1.6_*.dsc libpng >/dev/null)
      PNG_SOURCE_VERSION="$version"
      return 0
    fi
    rm -f "$DEPS/src"/libpng1.6_*
  done
  echo "Cannot download any version of the source package libpng1.6" >&2
  exit 1
}

fetch_pugixml_source() {
  local version
  version="$(package_version libpugixml-dev)"
  (cd "$DEPS/src" && apt-get source -qq --download-only "pugixml=$version" >/dev/null 2>&1) ||
    { echo "Cannot download the source package pugixml $version" >&2; exit 1; }
  (cd "$DEPS/src" && dpkg-source -x --no-copy -q ./pugixml_*.dsc pugixml >/dev/null)
}

# Header-only: the headers and their CMake package files, which find the
# headers relative to themselves.
copy_header_library() {
  local headers="$1" config="$2"
  cp -r "/usr/include/$headers" "$PREFIX/include/"
  mkdir -p "$PREFIX/share/cmake"
  cp -r "$config" "$PREFIX/share/cmake/"
}

ensure_source_entries
GTEST_VERSION="$(package_version googletest)"
KEY="libpng-dev=$(package_version libpng-dev) libpugixml-dev=$(package_version libpugixml-dev) \
nlohmann-json3-dev=$(package_version nlohmann-json3-dev) libcli11-dev=$(package_version libcli11-dev) \
googletest=$GTEST_VERSION $(cat "$TOOLCHAIN" "${BASH_SOURCE[0]}" | sha256sum | cut -c1-16)"

if [ -f "$DEPS/stamp" ] && [ "$(head -n 1 "$DEPS/stamp")" = "$KEY" ]; then
  echo "Windows libraries: up to date in $PREFIX"
  return 0 2>/dev/null || exit 0
fi

echo "Windows libraries: building libpng, pugixml and GoogleTest $GTEST_VERSION into $PREFIX"
rm -rf "$DEPS"
mkdir -p "$DEPS/src"
fetch_libpng_source
fetch_pugixml_source

cross_build() {
  local name="$1" src="$2"; shift 2
  cmake -S "$src" -B "$DEPS/build-$name" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@" >/dev/null
  cmake --build "$DEPS/build-$name" -j "$JOBS" >/dev/null
  cmake --install "$DEPS/build-$name" >/dev/null
}

cross_build libpng "$DEPS/src/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
cross_build pugixml "$DEPS/src/pugixml" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
cross_build googletest /usr/src/googletest -DBUILD_GMOCK=ON
copy_header_library nlohmann /usr/share/cmake/nlohmann_json
copy_header_library CLI /usr/share/cmake/CLI11
printf '%s\nbuilt from libpng1.6 %s\n' "$KEY" "$PNG_SOURCE_VERSION" >"$DEPS/stamp"
