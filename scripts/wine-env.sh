# Sourced by the scripts that run Windows programs under Wine. Sets the environment the
# tests and the demo use, and makes sure the prefix, a display and one wineserver exist.
#   pelorin_wine_env PREFIX      export the environment for the prefix
#   pelorin_wine_display         use $DISPLAY, or start (or reuse) an Xvfb for the prefix
#   pelorin_wine_prefix          create the prefix once (locked, marked when ready)
#   pelorin_wine_server          start the prefix's wineserver, stdio on /dev/null

pelorin_wine_env() {
  export WINEPREFIX
  WINEPREFIX=$(realpath -m "$1")
  export WINEARCH=win64
  export WINEDEBUG=-all
  export LANG=zh_TW.UTF-8 LC_ALL=zh_TW.UTF-8
  # No Mono or Gecko prompts, no menu entries, and a crash exits instead of opening a dialog.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
  export HOME="$WINEPREFIX-home"
  mkdir -p "$HOME"
}

pelorin_wine_display() {
  if [[ -n ${DISPLAY:-} ]]; then return 0; fi
  local state="$WINEPREFIX-display" n pid
  exec {lock}>"$WINEPREFIX-display.lock"
  flock "$lock"
  if [[ -f $state ]]; then
    read -r n pid <"$state"
    if kill -0 "$pid" 2>/dev/null && [[ -S /tmp/.X11-unix/X$n ]]; then
      export DISPLAY=":$n"
      flock -u "$lock"; exec {lock}>&-
      return 0
    fi
  fi
  for n in $(seq 90 199); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      [[ -S /tmp/.X11-unix/X$n ]] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if [[ -S /tmp/.X11-unix/X$n ]]; then
      echo "$n $pid" >"$state"
      export DISPLAY=":$n"
      flock -u "$lock"; exec {lock}>&-
      return 0
    fi
  done
  flock -u "$lock"; exec {lock}>&-
  echo "wine-env: could not start Xvfb" >&2
  return 1
}

pelorin_wine_server() {
  # wineserver detaches by itself; one that already serves the prefix makes this a no-op.
  setsid wineserver -p60 </dev/null >/dev/null 2>&1 || true
}

pelorin_wine_prefix() {
  local ready="$WINEPREFIX/.pelorin-ready"
  [[ -f $ready ]] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec {plock}>"$WINEPREFIX.lock"
  flock "$plock"
  if [[ ! -f $ready ]]; then
    local started=$SECONDS
    echo "wine-env: creating the Wine prefix $WINEPREFIX" >&2
    wineboot -i </dev/null >/dev/null 2>&1
    # No window manager: Wine's virtual desktop avoids the seconds-long hide and destroy delays.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # Marlett alone draws the caption buttons; Wine's other fonts would replace the CJK font.
    if [[ -f /usr/share/wine/fonts/marlett.ttf ]]; then
      cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    touch "$ready"
    echo "wine-env: prefix ready in $((SECONDS - started)) s" >&2
  fi
  flock -u "$plock"; exec {plock}>&-
}

# Starts Wine's helper processes once, outside any caller's pipes, so that the first test
# does not pay for them.
pelorin_wine_warm_up() {
  setsid wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
