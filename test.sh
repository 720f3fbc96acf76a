#!/usr/bin/env bash
# Installs what is missing, builds Vantrel with its tests and runs the whole suite.
#   VANTREL_SANITIZE=address ./test.sh   AddressSanitizer + UndefinedBehaviorSanitizer (build-address/)
#   VANTREL_SANITIZE=thread  ./test.sh   ThreadSanitizer (build-thread/)
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

install_missing_packages
sanitize=${VANTREL_SANITIZE:-}
dir="$ROOT/build"
[ -n "$sanitize" ] && dir="$ROOT/build-$sanitize"
build_vantrel "$dir" RelWithDebInfo -DVANTREL_SANITIZE="$sanitize"
export QT_QPA_PLATFORM=offscreen
if [ "$sanitize" = address ]; then
    export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ "$sanitize" = thread ]; then
    export TSAN_OPTIONS="suppressions=$ROOT/tests/tsan.supp"
    export VANTREL_STRESS_SCALE=${VANTREL_STRESS_SCALE:-5}
fi
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
