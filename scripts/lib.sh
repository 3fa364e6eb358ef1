# Shared set-up for the scripts: install what is missing, then configure and build.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

# Debian packages the build, the tests and the benchmarks need. The windows
# are drawn in "Times": fonts-urw-base35 brings a font of its metrics. Qt
# Charts (brisku's chart) cannot be found by CMake without Qt OpenGL's files.
# Qt HTTP Server serves tavrin-web; CMake cannot find it without Qt WebSockets' files,
# which Debian's package does not pull in. toml++ reads the exercise and scenario files.
# The window programs read fontconfig's configuration themselves at start (its header).
# A lab keeps its submissions through Qt SQL's SQLite and PostgreSQL drivers; the store's
# tests start a PostgreSQL 15 server of their own.
PACKAGES=(cmake g++ make qt6-base-dev libfontconfig-dev qt6-svg-dev libxml2-utils qt6-charts-dev libqt6opengl6-dev fonts-dejavu-core fonts-urw-base35 libbenchmark-dev
          qt6-httpserver-dev qt6-websockets-dev libtomlplusplus-dev
          libqt6sql6-sqlite libqt6sql6-psql postgresql-15
          libopenmpi-dev openmpi-bin
          desktop-file-utils appstream man-db shared-mime-info)
# What scripts/package needs beyond the build: dpkg-shlibdeps.
PACKAGE_TOOLS=(dpkg-dev)
# What the browser tests need: Debian's Chromium driven through Selenium, and npm, which
# fetches axe-core for the accessibility scan into the build folder (Debian's npm only where
# no npm is installed: a Node.js from elsewhere brings its own and conflicts with it).
BROWSER_TOOLS=(chromium chromium-driver python3-selenium)
install_browser_tools() {
    install_packages "${BROWSER_TOOLS[@]}"
    command -v npm >/dev/null || install_packages npm
}
# What scripts/web-scaling needs: a load generator and a load balancer.
LOAD_TOOLS=(wrk nginx)
# What scripts/test --xvfb needs: a virtual X server and xvfb-run's xauth.
XVFB_TOOLS=(xvfb xauth)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    # extra arguments go to the configure step, which then runs again so that
    # an existing build directory takes them too
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] || [ $# -gt 0 ]; then
        cmake -S "$ROOT" -B "$BUILD_DIR" "$@"
    fi
    # CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the jobs (a shared machine).
    cmake --build "$BUILD_DIR" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}
