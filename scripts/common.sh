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

# True when the build directory's manifest (build.ninja) is newer than everything it is made
# from, globbed sources included; found without writing to the directory.
manifest_is_current() {
    local dir=$1 input
    [ -f "$dir/build.ninja" ] || return 1
    cmake -P "$dir/CMakeFiles/VerifyGlobs.cmake" >/dev/null 2>&1 || return 1
    while read -r input; do
        input=${input#| }
        case "$input" in /*) ;; *) input="$dir/$input" ;; esac
        [ "$input" -nt "$dir/build.ninja" ] && return 1
    done < <(ninja -C "$dir" -t query build.ninja 2>/dev/null | sed -n '/^  input:/,/^  outputs:/{/^    /p}')
    return 0
}

# True when the build directory's program is up to date, found without writing to it (a build
# appends to ninja's logs, which a file-size limit may already forbid): the manifest is current
# and a dry run of the program against it (through a link, so that ninja does not try to remake
# the manifest) finds no work.
program_is_current() {
    local dir=$1 plan status=0
    manifest_is_current "$dir" || return 1
    plan=$(mktemp -u "$dir/.plan-XXXXXX")
    ln -s build.ninja "$plan"
    ninja -C "$dir" -f "$(basename "$plan")" -n vantrel 2>/dev/null | grep -q '^ninja: no work to do' || status=1
    rm -f "$plan"
    return $status
}

# build_under_file_size_limit <build dir> <build type>
# Under a file-size limit (ulimit -f, which an unprivileged shell cannot lift) the build may
# have to write files larger than the limit. Only the program is built, by ninja itself with
# SIGXFSZ ignored (cmake --build would give it back its default), so that a tool fails with
# "File too large" rather than dying half-way through a file; ninja keeps in its log only
# what was built whole, so the next build redoes the rest. The program built before (the
# executable and its library) is kept aside under hard links and put back when the build
# fails, so that it still runs; a build directory this build created is removed.
build_under_file_size_limit() {
    local dir=$1 type=$2
    local limit created=0 kept="" status=0 file
    limit=$(ulimit -f)
    program_is_current "$dir" && return 0
    [ -d "$dir" ] || created=1
    if [ -x "$dir/vantrel" ]; then
        kept=$(mktemp -d "$dir/.kept-XXXXXX")
        ln "$dir"/vantrel "$dir"/libvantrel_core.so* "$kept"/ 2>/dev/null || true
    fi
    (
        trap '' XFSZ
        install_missing_packages
        # cmake reports success when it could not write its files: the manifest then stays
        # older than its sources, and ninja would regenerate it again and again.
        if ! manifest_is_current "$dir"; then
            cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
            manifest_is_current "$dir" || { echo "cmake could not write the build files" >&2; exit 1; }
        fi
        # The failed link line of a library names every object: cut, it still says what failed.
        ninja -C "$dir" vantrel 2>&1 | cut -c1-400
    ) || status=$?
    if [ "$status" -eq 0 ]; then
        [ -z "$kept" ] || rm -rf "$kept"
        return 0
    fi
    if [ -n "$kept" ]; then
        # A file the build replaced or removed is put back; one it never touched is the same file.
        for file in "$kept"/*; do
            [ -e "$file" ] || continue
            if [ "$file" -ef "$dir/$(basename "$file")" ]; then
                rm -f "$file"
            else
                mv -f "$file" "$dir/"
            fi
        done
        rmdir "$kept"
        echo "run.sh: the build failed under the file-size limit of $limit KiB (ulimit -f);" \
             "running the program built before" >&2
        return 0
    fi
    [ "$created" -eq 0 ] || rm -rf "$dir"
    echo "run.sh: the build failed under the file-size limit of $limit KiB (ulimit -f)," \
         "and there is no program built before" >&2
    return 1
}
