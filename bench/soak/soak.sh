#!/usr/bin/env bash
# The soak run: the console under Wine probes the reference server every second for MINUTES
# (default 10); the server is stopped for a while in the middle and started again. Every
# 30 s one sample of the console's GDI and USER objects, handles, working set and pane
# entries is printed. Needs root (the console probes port 25). Not part of the tests.
set -uo pipefail
minutes=${1:-10}
if ! [[ $minutes =~ ^[0-9]+$ ]] || ((minutes == 0)); then
  echo "usage: bench/soak/soak.sh [MINUTES]" >&2
  exit 64
fi
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
if [[ $(id -u) -ne 0 ]]; then
  echo "soak: the server listens on port 25, which needs root" >&2
  exit 1
fi
cmake --preset linux-release >/dev/null && cmake --build --preset linux-release --target pelorin-refserver >/dev/null || exit 1
cmake --preset windows >/dev/null && cmake --build --preset windows --target Pelorin soak_sampler >/dev/null || exit 1

address=127.0.0.26
work=$root/build/soak
mkdir -p "$work"
rm -rf "$work/refserver-data"
printf 'soak-%s\n' "$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')" >"$work/admin-password"
chmod 600 "$work/admin-password"
server_pid=
start_server() {
  "$root/build/linux-release/tools/refserver/pelorin-refserver" --listen "$address:25" \
    --data "$work/refserver-data" --admin-password-file "$work/admin-password" \
    2>>"$work/refserver.err" &
  server_pid=$!
}
stop_server() {
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  server_pid=
}

. scripts/wine-env.sh
pelorin_wine_env "$root/build/soak-wine"
pelorin_wine_display || exit 1
pelorin_wine_prefix
pelorin_wine_server
cleanup() {
  wineserver -k >/dev/null 2>&1
  [[ -n $server_pid ]] && stop_server
  if [[ -f "$WINEPREFIX-display" ]]; then
    read -r _ xvfb_pid <"$WINEPREFIX-display"
    kill "$xvfb_pid" 2>/dev/null
    rm -f "$WINEPREFIX-display"
  fi
}
trap cleanup EXIT

settings='HKCU\Software\Brenvale, Inc.\Pelorin\Settings'
wine reg add "$settings" /v SMTP /d "$address" /f >/dev/null 2>&1
wine reg add "$settings" /v Interval /t REG_DWORD /d 1 /f >/dev/null 2>&1
wine reg add "$settings" /v StartInTray /t REG_DWORD /d 0 /f >/dev/null 2>&1

start_server
console_exe=$root/build/windows/src/console/Pelorin.exe
wine "$console_exe" >"$work/console.log" 2>&1 &
sampler=$root/build/windows/bench/soak/soak_sampler.exe
for _ in $(seq 100); do
  wine "$sampler" >/dev/null 2>&1 && break
  sleep 0.5
done

total=$((minutes * 60))
# The server is away for the third fifth of the run.
stop_at=$((total * 2 / 5))
start_at=$((total * 3 / 5))
echo "soak: $minutes min, probing $address:25 every second; server stopped from ${stop_at}s to ${start_at}s"
begin=$SECONDS
next_sample=0
while ((SECONDS - begin <= total)); do
  elapsed=$((SECONDS - begin))
  if [[ -n $server_pid ]] && ((elapsed >= stop_at && elapsed < start_at)); then
    stop_server
    echo "soak: ${elapsed}s server stopped"
  elif [[ -z $server_pid ]] && ((elapsed >= start_at)); then
    start_server
    echo "soak: ${elapsed}s server started"
  fi
  if ((elapsed >= next_sample)); then
    # Wine answers GetGuiResources and another process's handle count with 0; the Wine
    # process's own descriptors and resident memory are the host's view of the same.
    host=
    pid=$(pgrep -f -n "$console_exe")
    if [[ -n $pid ]]; then
      host=" host_fds=$(ls "/proc/$pid/fd" | wc -l) host_rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")"
    fi
    printf 'soak: %4ds %s%s\n' "$elapsed" "$(wine "$sampler" 2>/dev/null | tr -d '\r')" "$host"
    next_sample=$((next_sample + 30))
  fi
  sleep 1
done
