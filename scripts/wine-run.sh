#!/usr/bin/env bash
# CTest's emulator for the Windows build: wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs PROGRAM under Wine with the project's private prefix and returns its exit code.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"
prefix=$1
shift
pelorin_wine_env "$prefix"
pelorin_wine_display || exit 125
pelorin_wine_prefix
pelorin_wine_server
wine "$@"
