#!/usr/bin/env bash
# The whole test run from a clean clone: installs what is missing, configures and builds the
# linux, windows and win32 presets, then runs the native tests and the Windows tests under Wine.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
here=$root/scripts

step() { printf '\n=== %s\n' "$*"; }
started=$SECONDS

step "installing what is missing"
bash "$here/install-deps.sh" || exit 1

for preset in linux windows win32; do
  step "configure and build: $preset"
  cmake --preset "$preset" >/dev/null || exit 1
  cmake --build --preset "$preset" || exit 1
done

status=0
step "tests: linux (native, ASan + UBSan)"
ctest --preset linux || status=1

step "tests: windows (under Wine)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"
pelorin_wine_env "$root/build/windows/wine"
xvfb_started=
if [[ -z ${DISPLAY:-} ]]; then
  pelorin_wine_display || exit 1
  xvfb_started=1
fi
prefix_started=$SECONDS
pelorin_wine_prefix
echo "Wine prefix ready after $((SECONDS - prefix_started)) s"
# One wineserver for the whole run, started here so that it never holds ctest's pipes.
setsid wineserver -p </dev/null >/dev/null 2>&1
pelorin_wine_warm_up
ctest --preset windows || status=1
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
if [[ -n $xvfb_started && -f "$WINEPREFIX-display" ]]; then
  read -r _ xvfb_pid <"$WINEPREFIX-display"
  kill "$xvfb_pid" 2>/dev/null
  rm -f "$WINEPREFIX-display"
fi

step "summary"
echo "test run took $((SECONDS - started)) s"
if ((status == 0)); then echo "all test presets passed"; else echo "some tests FAILED"; fi
exit $status
