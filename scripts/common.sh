# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail

VANTREL_PACKAGES="build-essential cmake ninja-build qtbase5-dev libqt5xml5 libboost-dev \
libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth"

install_missing_packages() {
    local missing=()
    for p in $VANTREL_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

# build_vantrel <build dir> <build type> [extra cmake args...]
build_vantrel() {
    local dir=$1 type=$2
    shift 2
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}
