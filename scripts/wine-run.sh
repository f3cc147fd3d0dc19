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
# Wine's helper processes (services, the virtual desktop) outlive the program and inherit its
# output. Writing to files instead of the caller's pipes keeps ctest from waiting on them.
out=$(mktemp) err=$(mktemp)
trap 'cat "$out"; cat "$err" >&2; rm -f "$out" "$err"' EXIT
trap 'exit 143' TERM INT
wine "$@" >"$out" 2>"$err" </dev/null
rc=$?
# A program that ran prints something (a test program always does); a failure with no output
# at all is Wine failing to start it, which happens rarely under load. Try once more.
if ((rc != 0)) && [[ ! -s $out && ! -s $err ]]; then
  echo "wine-run: $1 ended with $rc before printing anything; starting it again" >&2
  wine "$@" >"$out" 2>"$err" </dev/null
  rc=$?
fi
exit $rc
