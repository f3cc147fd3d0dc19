#!/usr/bin/env bash
# Installs what is missing, builds the reference server, the command-line client and the
# console, starts the server on 127.0.0.25:25 with a new admin password, and starts
# Pelorin.exe under Wine against it: on your display when DISPLAY is set (close the console to
# end the demo), otherwise on a virtual display, where it takes a screenshot and ends.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

bash scripts/install-deps.sh || exit 1
# Only what the demo runs: the server and the command-line client natively, the console for
# Windows.
cmake --preset linux-release >/dev/null || exit 1
cmake --build --preset linux-release --target pelorin-refserver pelorin-admin || exit 1
cmake --preset windows >/dev/null || exit 1
cmake --build --preset windows --target Pelorin || exit 1

server_bin=$root/build/linux-release/tools/refserver/pelorin-refserver
admin_bin=$root/build/linux-release/tools/admin/pelorin-admin
console_exe=$root/build/windows/src/console/Pelorin.exe
demo=$root/build/demo
mkdir -p "$demo"

# A new admin password for every demo; the data folder starts empty so the server takes it.
password="demo-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >"$demo/admin-password"
chmod 600 "$demo/admin-password"
rm -rf "$demo/refserver-data"

if [[ $(id -u) -ne 0 ]]; then
  echo "run: the server listens on port 25, which needs root" >&2
  exit 1
fi
"$server_bin" --listen 127.0.0.25:25 --data "$demo/refserver-data" \
  --admin-password-file "$demo/admin-password" 2>"$demo/refserver.err" &
server_pid=$!

# shellcheck source=wine-env.sh
. scripts/wine-env.sh
pelorin_wine_env "$root/build/demo-wine"
own_display=
[[ -n ${DISPLAY:-} ]] && own_display=1
pelorin_wine_display || exit 1
pelorin_wine_prefix
pelorin_wine_server

# The room that panels and the frame around the Wine desktop take on a display whose window
# manager does not publish its work area.
readonly HOST_PANEL_ROOM=96
# The host's title bar and borders around the Wine desktop window.
readonly HOST_FRAME_WIDTH=16 HOST_FRAME_HEIGHT=48
# Smaller than this the console's own window no longer fits the desktop.
readonly MIN_DESKTOP_WIDTH=800 MIN_DESKTOP_HEIGHT=480

# WIDTHxHEIGHT for the Wine desktop: the window manager's work area (the screen without its
# panels) less the desktop window's frame, or on a display without a work area the screen less
# room for panels; on our own Xvfb, which has neither, the whole screen.
demo_desktop_size() {
  local width height area
  read -r width height < <(xdpyinfo 2>/dev/null | awk '/dimensions:/ {split($2, a, "x"); print a[1], a[2]}')
  if [[ -z ${width:-} || -z ${height:-} ]]; then
    echo "run: cannot read the size of display $DISPLAY" >&2
    return 1
  fi
  if [[ -n $own_display ]]; then
    area=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | sed -n 's/^[^=]*= *//p' | cut -d, -f3,4 | tr -d ' ')
    if [[ $area =~ ^[0-9]+,[0-9]+$ ]]; then
      width=$((${area%,*} - HOST_FRAME_WIDTH)) height=$((${area#*,} - HOST_FRAME_HEIGHT))
    else
      width=$((width - HOST_FRAME_WIDTH)) height=$((height - HOST_PANEL_ROOM))
    fi
  fi
  ((width < MIN_DESKTOP_WIDTH)) && width=$MIN_DESKTOP_WIDTH
  ((height < MIN_DESKTOP_HEIGHT)) && height=$MIN_DESKTOP_HEIGHT
  echo "${width}x$height"
}

cleanup() {
  wineserver -k >/dev/null 2>&1
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  if [[ -z $own_display && -f "$WINEPREFIX-display" ]]; then
    read -r _ xvfb_pid <"$WINEPREFIX-display"
    kill "$xvfb_pid" 2>/dev/null
    rm -f "$WINEPREFIX-display"
  fi
}
trap cleanup EXIT

sleep 0.5
if ! kill -0 "$server_pid" 2>/dev/null; then
  echo "run: the reference server did not start:" >&2
  cat "$demo/refserver.err" >&2
  exit 1
fi

# The console's settings: the server above, and a short monitor interval so that the first
# probe's conversation is in the pane within seconds.
settings='HKCU\Software\Brenvale, Inc.\Pelorin\Settings'
wine reg add "$settings" /v SMTP /d 127.0.0.25 /f >/dev/null 2>&1
wine reg add "$settings" /v Interval /t REG_DWORD /d 5 /f >/dev/null 2>&1
# The console runs in Wine's desktop sized to fit the screen, so that its taskbar and the tray
# icon on it stay reachable when the console is minimised. The desktop reads its size when it
# is made: the next wineserver makes it anew.
desktop_size=$(demo_desktop_size) || exit 1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desktop_size" /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
pelorin_wine_server

echo "Reference server: 127.0.0.25:25 (log: $demo/refserver-data/refserver.log)"
echo "Admin password:   $password"
echo "Console:          $console_exe (Wine prefix build/demo-wine, display $DISPLAY)"
echo "Command line:     $admin_bin (while the server runs: --server 127.0.0.25 probe)"

echo "Wine desktop:     $desktop_size"

wine "$console_exe" >"$demo/console.log" 2>&1 &
console_pid=$!

# Wait for the console window, then for its first probe (6 seconds after the start).
for _ in $(seq 100); do
  xdotool search --name 'Wine desktop|Tarvose Mail Server' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 9
screenshot=$demo/console.png
if import -window root "$screenshot" 2>/dev/null; then
  echo "Screenshot:       $screenshot"
else
  echo "run: could not take a screenshot" >&2
fi

if [[ -n $own_display ]]; then
  echo "Close the console window (or choose 結束 on its tray icon) to end the demo."
  wait "$console_pid"
fi
