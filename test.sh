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
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
