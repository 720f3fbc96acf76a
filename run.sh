#!/usr/bin/env bash
# Installs what is missing, builds Vantrel (Release) into build/ and runs it with the given options.
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/scripts/common.sh"

install_missing_packages
build_vantrel "$ROOT/build" Release
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi
exec "$ROOT/build/vantrel" "$@"
