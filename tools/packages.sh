# Debian packages the build, the tests and the editor need. Sourced by ./test and ./run.
# One package per line, so additions merge cleanly.
QD_BUILD_PACKAGES="
cmake
ninja-build
g++
clang
libclang-rt-14-dev
googletest
libgtest-dev
libgmock-dev
libbenchmark-dev
libpng-dev
libjpeg-dev
zlib1g-dev
libomp-dev
libsdl2-dev
libxtst-dev
libgl-dev
libgl1-mesa-dri
libfreetype-dev
fonts-dejavu-core
xvfb
xauth
goxel
assimp-utils
zenity
e2fsprogs
"

# Installs what is missing from the given package list. As root it runs apt-get;
# otherwise it prints the exact command and stops.
qd_ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local line="apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Run as root:"
        echo "  apt-get update && $line"
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && $line
}
