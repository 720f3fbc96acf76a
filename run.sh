#!/usr/bin/env bash
# Installs what is missing, builds Vantrel into build/ (as test.sh does, so that switching
# between the two builds nothing twice) and runs it with the given options.
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

if [ "$(ulimit -f)" = unlimited ]; then
    install_missing_packages
    build_vantrel "$ROOT/build" RelWithDebInfo
else
    build_under_file_size_limit "$ROOT/build" RelWithDebInfo
fi
# Without a display nobody can answer a box: each is printed on standard error instead.
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    export VANTREL_NONINTERACTIVE=${VANTREL_NONINTERACTIVE:-1}
fi
exec "$ROOT/build/vantrel" "$@"
