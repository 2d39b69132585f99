# Sourced by run.sh, test.sh and the other commands: installs what is
# missing (Debian packages) and defines the build helpers.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# What building and running the editor needs, and no more: ./run.sh
# installs these alone.
JOV_EDITOR_PACKAGES=(
  build-essential cmake pkg-config libpng-dev zlib1g-dev
  libsdl2-dev libsdl2-ttf-dev libgtk-3-dev libfontconfig-dev libx11-dev fonts-dejavu-core adwaita-icon-theme
)

# Packages the whole build (bkmtool, the tests, the benchmarks), the real
# backend and the tests need.
JOV_PACKAGES=(
  "${JOV_EDITOR_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick python3
  libpugixml-dev nlohmann-json3-dev libcli11-dev libzstd-dev tiled
  man-db desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin git
)

# What ./test.sh's tree checks need: the formatter the house style is written for.
JOV_CHECK_TOOLS=(clang-format python3)

# What ./package-linux.sh needs besides: dpkg-shlibdeps, dpkg-deb and lintian.
JOV_PACKAGE_TOOLS=(dpkg-dev lintian file)

# What the Windows build adds: the mingw-w64 cross compilers, Wine to run
# the programs, zlib for mingw, Wine's fonts (text in Wine uses them), and
# what fetches and unpacks libpng's source package; wixl builds the
# installer, msitools reads its tables back.
JOV_WINDOWS_PACKAGES=(
  mingw-w64 wine wine64 libz-mingw-w64-dev fonts-wine dpkg-dev googletest libpng-dev wixl msitools
  libpugixml-dev nlohmann-json3-dev libcli11-dev
  xvfb xauth xdotool x11-utils imagemagick python3
)

# Installs the given Debian packages that are not installed yet.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      echo "Missing packages. Please run:" >&2
      echo "  sudo apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq >/dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null
  # Fonts that came in after fontconfig was set up (as recommendations, say)
  # leave its caches stale, and the first program to look a font up would
  # wait for a rescan: bring them up to date now.
  if command -v fc-cache >/dev/null 2>&1; then
    "${sudo[@]}" fc-cache >/dev/null 2>&1 || true
  fi
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}
