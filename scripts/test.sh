#!/usr/bin/env bash
# The whole test run from a clean clone: installs what is missing, builds the linux preset, then
# runs the native tests (with the monitoring engines, label engines) while the windows preset
# builds, the Windows tests under Wine while the release packages of both Windows builds
# (x86_64 and i686, scripts/package.sh) are made, and last the package tests (the installers
# under Wine, the listings of all the packages).
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
here=$root/scripts

started=$SECONDS
step() { printf '\n=== %s (at %d s)\n' "$*" $((SECONDS - started)); }

step "installing what is missing"
bash "$here/install-deps.sh" || exit 1
# shellcheck source=compiler-cache.sh
. "$here/compiler-cache.sh"
pelorin_compiler_cache "$root"

status=0
logs=$root/build/test-logs
mkdir -p "$logs"
rm -f "$logs/package.log"
# The linux build leaves a core idle now and then (its serial steps, its links) and the native
# tests much of the time (they wait on sockets and timers): the windows build takes, at a low
# priority, the time they leave. The packages (scripts/package.sh; the i686 build is
# checked there too: win32-release compiles every program that ships) then build the same way
# beside the Windows tests, whose desktop tests run one at a time.
step "build: windows, beside the linux build and tests (its output follows them)"
# A session of its own, so that a run that stops early can end the whole build.
setsid nice -n 19 bash -c 'cmake --preset windows >/dev/null && cmake --build --preset windows' \
  >"$logs/windows-build.log" 2>&1 </dev/null &
windows_build=$!
# The i686 release build shares nothing with the others: it takes, below even the windows build,
# whatever the whole run leaves idle, holding the lock that scripts/package.sh waits on.
idle_priority="chrt --idle 0"
$idle_priority true 2>/dev/null || idle_priority="nice -n 19"
setsid $idle_priority flock "$root/build/.win32-release.lock" \
  bash -c 'cmake --preset win32-release >/dev/null && cmake --build --preset win32-release' \
  >"$logs/win32-release-build.log" 2>&1 </dev/null &
win32_build=$!
stop_windows_build() {
  kill -- "-$windows_build" "-$win32_build" 2>/dev/null
  wait "$windows_build" "$win32_build"
}
trap 'stop_windows_build; exit 130' INT TERM

step "configure and build: linux"
cmake --preset linux >/dev/null || { stop_windows_build; exit 1; }
cmake --build --preset linux || { stop_windows_build; exit 1; }

step "tests: linux (native, ASan + UBSan)"
ctest --preset linux 2>&1 | tee "$logs/linux.log"
((PIPESTATUS[0] == 0)) || status=1

step "wine: display and prefix, while the windows build ends"
# The run's own wineserver and display go at the end, or when the run stops early.
stop_wine() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  if [[ -n $xvfb_started && -f "$WINEPREFIX-display" ]]; then
    read -r _ xvfb_pid <"$WINEPREFIX-display"
    kill "$xvfb_pid" 2>/dev/null
    rm -f "$WINEPREFIX-display"
  fi
}
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"
pelorin_wine_env "$root/build/windows/wine"
xvfb_started=
if [[ -z ${DISPLAY:-} ]]; then
  pelorin_wine_display || { stop_windows_build; exit 1; }
  xvfb_started=1
fi
prefix_started=$SECONDS
pelorin_wine_prefix
echo "Wine prefix ready after $((SECONDS - prefix_started)) s"
# One wineserver for the whole run, started here so that it never holds ctest's pipes.
setsid wineserver -p </dev/null >/dev/null 2>&1
pelorin_wine_warm_up

step "build: windows, waiting for it (its output follows)"
# Nothing else is waited for now: the build gets the processors back from the i686 one (as root).
renice -n 0 -g "$windows_build" >/dev/null 2>&1 || true
wait "$windows_build"
windows_built=$?
trap - INT TERM
cat "$logs/windows-build.log"
((windows_built == 0)) || { stop_wine; stop_windows_build; exit 1; }

step "packages: windows-release and win32-release into dist/, beside the windows tests"
nice -n 19 bash "$here/package.sh" >"$logs/package-build.log" 2>&1 &
package_build=$!

step "tests: windows (under Wine)"
ctest --preset windows 2>&1 | tee "$logs/windows.log"
((PIPESTATUS[0] == 0)) || status=1
step "packages: waiting for the build (its output follows)"
packaged=
wait "$package_build" && packaged=1 || status=1
cat "$logs/package-build.log"
if [[ -n $packaged ]]; then
  step "tests: package (the installer under Wine, the packages' listings)"
  ctest --preset package 2>&1 | tee "$logs/package.log"
  ((PIPESTATUS[0] == 0)) || status=1
fi
stop_wine
# Normally done before the packages; gone in any case.
kill -- "-$win32_build" 2>/dev/null
wait "$win32_build" 2>/dev/null

step "summary"
echo "test run took $((SECONDS - started)) s"
passed=0 failed=0
for preset in linux windows package; do
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$preset.log" 2>/dev/null | tail -n 1)
  echo "$preset: ${line:-no ctest summary (the run did not finish)}"
  [[ -z $line ]] && { status=1; continue; }
  read -r fails total < <(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/' <<<"$line")
  passed=$((passed + total - fails))
  failed=$((failed + fails))
done
echo "tests: $passed passed, $failed failed"
exit $status
