# Debian packages the project needs, and its programs; sourced by ./run, ./test and .ci/run.
# ensure_packages PKG...: installs the missing ones when it can (as root, or with sudo
# without a password), else names them and fails. Quiet unless something goes wrong.

VGAKIT_BUILD_PACKAGES="cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev console-setup-linux libstb-dev libimagequant-dev libgif-dev libjpeg62-turbo-dev"
VGAKIT_FRONTEND_PACKAGES="libsdl2-dev libx11-dev libchafa-dev"
VGAKIT_TEST_PACKAGES="libgtest-dev libbenchmark-dev libopencv-core-dev libopencv-imgproc-dev clang libclang-rt-14-dev xvfb xdotool imagemagick tmux dpkg-dev file groff-base lintian curl"
# The browser build (./run web, which serves it with python3; the page's quantiser, image-q,
# comes from npm) and its tests (Chromium driven by playwright-core from npm, the page checked
# by axe-core from npm; npm itself comes with a Node.js that has it built in, else from
# Debian's npm package).
VGAKIT_WEB_PACKAGES="emscripten libstb-dev python3"
command -v npm >/dev/null 2>&1 || VGAKIT_WEB_PACKAGES="$VGAKIT_WEB_PACKAGES npm"
VGAKIT_WEB_TEST_PACKAGES="chromium"

# The eleven programs, for ./run and ./test.
VGAKIT_PROGRAMS="rowedge gradmag1 gradmag2 hipass kernelshow palshapes1 palshapes2 rgbshapes1 rgbshapes2 rgbshapes3 vbefill"
# The kit's example programs (examples/), which ./run runs too; not installed as commands.
VGAKIT_EXAMPLES="plasma fire truezoom"

missing_packages() {
  local pkg missing=""
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $pkg"
  done
  echo "$missing"
}

ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo -n"
    else
      echo "Missing Debian packages:$missing" >&2
      echo "Install them with: sudo apt-get install$missing" >&2
      return 1
    fi
  fi
  echo "Installing Debian packages:$missing" >&2
  local log
  log=$(mktemp)
  # shellcheck disable=SC2086
  if ! { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
         $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Could not install:$missing" >&2
    return 1
  fi
  rm -f "$log"
}

# build_web DIR: the browser build (all programs in one module, and the page) in DIR; the
# site is DIR/site, DIR (and its parents) made if need be. Quiet unless something goes wrong;
# the build's output is kept in DIR/last-build.log.
build_web() {
  local build=$1 top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  mkdir -p "$build" || return 1
  if [ ! -f "$build/build.ninja" ]; then
    emcmake cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$build/last-build.log" 2>&1 ||
      { cat "$build/last-build.log" >&2; return 1; }
  fi
  cmake --build "$build" ${VGAKIT_JOBS:+-j "$VGAKIT_JOBS"} >"$build/last-build.log" 2>&1 ||
    { cat "$build/last-build.log" >&2; return 1; }
}
