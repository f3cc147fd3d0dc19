# The e2e harness, sourced by run_scenario.sh: a display with a window manager, the Wine
# prefix with a clean registry, the reference server, the console, X input, reads from
# outside, screenshots. Every wait polls a condition against a deadline.
#
# Environment (set by CTest): PELORIN_EXE, PELORIN_PEEK, PELORIN_REFSERVER, PELORIN_E2E_WORK,
# PELORIN_GALLERY, PELORIN_TEMPLATE_PREFIX.

readonly CONSOLE_TITLE='Tarvose Mail Server 4.0 - 遠端管理工具'
readonly SETTINGS_KEY='HKCU\Software\Brenvale, Inc.\Pelorin\Settings'
readonly SCREEN_SIZE=1366x768
# A screen for the scenario at twice the usual DPI.
readonly LARGE_SCREEN_SIZE=2560x1440
# A wait that passes this is a fault of the console or the harness, not a slow machine.
readonly WAIT_LIMIT=20

now_ms() { echo $(($(date +%s%N) / 1000000)); }
e2e_log() { printf '[%s %s] %s\n' "$(date +%T.%3N)" "$scenario" "$*"; }

fail() {
  e2e_log "FAIL: $*"
  shot failure "FAIL: $*"
  fail_context
  exit 1
}

# What a failure's reader needs beside the picture: the pane's newest rows and the server's
# last lines. Bounded: a console that no longer answers must not hold the failure up.
fail_context() {
  [[ -n ${DISPLAY:-} && -n ${WINEPREFIX:-} ]] || return 0
  local rows
  rows=$(timeout 15 wine "$PELORIN_PEEK" rows 30 2>/dev/null | tr -d '\r' | cut -f 2- |
    grep -v '^-*$' | tail -n 15) || true
  [[ -n $rows ]] && e2e_log "the pane's newest rows (separators left out):"$'\n'"$rows"
  [[ -n ${sdir:-} && -f $sdir/data/refserver.log ]] &&
    e2e_log "the server's last lines:"$'\n'"$(tail -n 8 "$sdir/data/refserver.log")"
  return 0
}

# wait_until SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s until it succeeds; fails the
# scenario when SECONDS pass first.
wait_until() {
  local limit=$1 what=$2
  shift 2
  local deadline=$(($(now_ms) + limit * 1000))
  until "$@"; do
    (($(now_ms) < deadline)) || fail "no $what within $limit s"
    sleep 0.1
  done
  checked "$what"
}

expect_eq() {  # expect_eq ACTUAL EXPECTED WHAT
  [[ $1 == "$2" ]] || fail "$3: got '$1', expected '$2'"
  e2e_log "ok: $3"
  checked "$3"
}

# What the scenario made sure of since the last picture; the next picture's caption lists it.
checks_since_shot=()
checked() { checks_since_shot+=("$1"); }

# --- display -------------------------------------------------------------------------------
# A plain X display with openbox: the console's windows are real top-level X windows, moved,
# minimised and activated by a window manager as on a Windows desktop. Wine's virtual desktop
# would put them inside one X window with Wine's own taskbar, which a user never sees.
start_display() {
  local n
  for n in $(seq 300 399); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    setsid Xvfb ":$n" -screen 0 "${screen_size:-$SCREEN_SIZE}x24" -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    local deadline=$(($(now_ms) + 5000))
    while [[ ! -S /tmp/.X11-unix/X$n ]] && kill -0 "$xvfb_pid" 2>/dev/null && (($(now_ms) < deadline)); do
      sleep 0.05
    done
    # Ours, not one that is still going away: a server that lost the race for the number exits.
    [[ -S /tmp/.X11-unix/X$n ]] && sleep 0.1 && kill -0 "$xvfb_pid" 2>/dev/null && break
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
  [[ -n ${xvfb_pid:-} ]] || fail "no Xvfb display could be started"
  export DISPLAY=":$n"
  # -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
  wait_until 10 "X display" xprop -root _NET_SUPPORTED
  setsid openbox --sm-disable </dev/null >"$sdir/openbox.log" 2>&1 &
  wm_pid=$!
  wait_until 10 "window manager" wm_running
}

wm_running() { kill -0 "$wm_pid" 2>/dev/null && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# --- Wine prefix ---------------------------------------------------------------------------
# One prefix for the e2e scenarios, copied once from the Windows tests' prefix without its
# virtual desktop. Each scenario starts from the registry the copy had: a private state.
prepare_prefix() {
  local template=$PELORIN_TEMPLATE_PREFIX prefix=$PELORIN_E2E_WORK/wine
  if [[ ! -f $prefix/.e2e-ready ]]; then
    (pelorin_wine_env "$template" && pelorin_wine_display && pelorin_wine_prefix) ||
      fail "the template prefix could not be made"
    e2e_log "copying the Wine prefix"
    rm -rf "$prefix"
    cp -a "$template" "$prefix" || fail "the prefix could not be copied"
    rm -f "$prefix/.pelorin-ready"
    sed -i '/^"Desktop"="Default"$/d' "$prefix/user.reg"
    local hive
    for hive in user system userdef; do cp "$prefix/$hive.reg" "$prefix/$hive.reg.e2e-clean"; done
    touch "$prefix/.e2e-ready"
  fi
  pelorin_wine_env "$prefix"
  timeout 20 wineserver -k >/dev/null 2>&1
  timeout 20 wineserver -w >/dev/null 2>&1
  local hive
  for hive in user system userdef; do cp "$prefix/$hive.reg.e2e-clean" "$prefix/$hive.reg"; done
  startup_dir="$prefix/drive_c/users/root/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/StartUp"
  rm -f "$startup_dir/Pelorin.lnk"
}

# Settings written into the registry file before the wineserver reads it:
# seed_settings NAME=VALUE... (numbers become REG_DWORD, the rest REG_SZ).
seed_settings() {
  local pair name value
  {
    printf '\n[Software\\\\Brenvale, Inc.\\\\Pelorin\\\\Settings] 1700000000\n'
    for pair in "$@"; do
      name=${pair%%=*} value=${pair#*=}
      if [[ $value =~ ^[0-9]+$ ]]; then
        printf '"%s"=dword:%08x\n' "$name" "$value"
      else
        printf '"%s"="%s"\n' "$name" "$value"
      fi
    done
  } >>"$WINEPREFIX/user.reg"
}

# The prefix's DPI (what the display settings' scale sets), before the wineserver reads the
# registry: set_dpi DPI.
set_dpi() {
  local value
  value=$(printf 'dword:%08x' "$1")
  printf '\n[Control Panel\\\\Desktop] 1700000000\n"LogPixels"=%s\n' "$value" >>"$WINEPREFIX/user.reg"
  printf '\n[System\\\\CurrentControlSet\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts] 1700000000\n"LogPixels"=%s\n' \
    "$value" >>"$WINEPREFIX/system.reg"
}

start_wineserver() { setsid wineserver -p </dev/null >/dev/null 2>&1 || true; }

# reg_value NAME: the setting's data as `wine reg query` prints it, or nothing.
reg_value() {
  wine reg query "$SETTINGS_KEY" /v "$1" 2>/dev/null | iconv -f CP950 -t UTF-8 | tr -d '\r' |
    awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# --- reference server ----------------------------------------------------------------------
# Port 25 as the console always uses, on a 127.x address of this scenario's own.
start_server() {
  [[ -x $PELORIN_REFSERVER ]] || fail "no reference server at $PELORIN_REFSERVER (build the linux preset)"
  [[ -f $sdir/admin-password ]] || (umask 077 && printf '%s\n' "$ADMIN_PASSWORD" >"$sdir/admin-password")

  for _ in 1 2 3 4 5; do
    [[ -n ${server_addr:-} ]] || server_addr="127.$((RANDOM % 100 + 100)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
    : >"$sdir/server.err"
    "$PELORIN_REFSERVER" --listen "$server_addr:25" --data "$sdir/data" \
      --admin-password-file "$sdir/admin-password" </dev/null >>"$sdir/server.err" 2>&1 &
    server_pid=$!
    local deadline=$(($(now_ms) + 5000))
    while kill -0 "$server_pid" 2>/dev/null && (($(now_ms) < deadline)); do
      grep -q "listening on $server_addr:25" "$sdir/server.err" && return 0
      sleep 0.05
    done
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=
    e2e_log "server on $server_addr did not start: $(tail -n 1 "$sdir/server.err")"
    [[ ${keep_address:-} ]] && continue
    server_addr=
  done
  fail "the reference server could not be started"
}

stop_server() {
  [[ -n ${server_pid:-} ]] || return 0
  kill -TERM "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  server_pid=
}

server_log() { cat "$sdir/data/refserver.log" 2>/dev/null; }
server_log_has() { server_log | grep -q -- "$1"; }

# --- console -------------------------------------------------------------------------------
start_console() {
  start_wineserver
  (cd "$(dirname "$PELORIN_EXE")" && exec setsid wine "$(basename "$PELORIN_EXE")" </dev/null \
    >>"$sdir/console.out" 2>&1) &
  console_pid=$!
}

# The process has ended (a child not yet waited for shows as a zombie).
process_gone() { ! kill -0 "$1" 2>/dev/null || [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) == Z ]]; }
console_exited() { process_gone "$console_pid"; }
wait_console_exited() { wait_until "$WAIT_LIMIT" "end of the console" console_exited; }

console_shown() { xdotool search --onlyvisible --name "^${CONSOLE_TITLE}\$" >/dev/null 2>&1; }
console_hidden() { ! console_shown; }
console_id() { xdotool search --onlyvisible --name "^${CONSOLE_TITLE}\$" 2>/dev/null | head -n 1; }

wait_console_shown() { wait_until "$WAIT_LIMIT" "console window on screen" console_shown; }

# The running console read through our helper (standard window messages).
peek() { wine "$PELORIN_PEEK" "$@" 2>/dev/null | tr -d '\r'; }
control_says() { [[ $(peek text "$1") == "$2" ]]; }
pane_rows() { peek rows; }
pane_texts() { peek rows | cut -f 2-; }
pane_has() { pane_texts | grep -qF -- "$1"; }
wait_pane_has() { wait_until "$WAIT_LIMIT" "pane row '$1'" pane_has "$1"; }

# The pane's rows on screen are what a full repaint of the list shows (no row left stale or
# half painted). The pane must be uncovered.
expect_true_picture() {
  local report
  report=$(wine "$PELORIN_PEEK" picture 2>&1 | tr -d '\r') || fail "the pane on screen is not its content: $report"
  e2e_log "ok: the pane on screen is what a repaint shows"
  checked "the pane on screen is what a repaint shows"
}

# X window geometry: "x y width height" of the window's frame-less client as X sees it.
x_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# --- X input -------------------------------------------------------------------------------
# click_control ID [DIALOG TITLE]: the mouse to the control's centre, one left click.
# CLICK_SHIFT moves the point right by that many pixels: two clicks in a row on one control
# stay two clicks only when they are further apart than a double click allows.
click_control() {
  local rect
  rect=$(peek rect "$@") || true
  [[ -n $rect ]] || fail "control $1 not found"
  local x y w h
  read -r x y w h <<<"$rect"
  xdotool mousemove $((x + w / 2 + ${CLICK_SHIFT:-0})) $((y + h / 2)) click 1
}

dialog_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
dialog_gone() { ! dialog_shown "$1"; }
wait_dialog() {
  wait_until "$WAIT_LIMIT" "dialog '$1'" dialog_shown "$1"
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  wait_until "$WAIT_LIMIT" "focus in '$1'" focus_is "$id"
}
focus_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
type_text() { xdotool type --delay 20 -- "$1"; }
key() { xdotool key --delay 30 "$@"; }

# --- gallery -------------------------------------------------------------------------------
# Room around the pictured windows, and above them for the window manager's title bar.
readonly SHOT_MARGIN=16
readonly SHOT_TITLE_ROOM=32

# The windows a picture shows: every visible window of a console process (its main window,
# dialogs, message boxes, menus, under any program name), and Wine's tray window while no
# console window is on screen (it sits in a corner far from the console).
shot_windows() {
  {
    xdotool search --onlyvisible --classname '^pelorin.*\.exe$' 2>/dev/null
    xdotool search --onlyvisible --name "^${CONSOLE_TITLE}\$" 2>/dev/null
    console_shown || xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null
  } | sort -u
}

# "x y width height" of the screen area that holds the pictured windows with a margin, or
# nothing when none is on screen.
shot_area() {
  local sw sh id x y w h left= top= right= bottom=
  IFS=x read -r sw sh <<<"${screen_size:-$SCREEN_SIZE}"
  for id in $(shot_windows); do
    read -r x y w h < <(x_geometry "$id")
    [[ -n $w && $w -gt 1 && $h -gt 1 ]] || continue
    [[ -z $left || $x -lt $left ]] && left=$x
    [[ -z $top || $y -lt $top ]] && top=$y
    [[ -z $right || $((x + w)) -gt $right ]] && right=$((x + w))
    [[ -z $bottom || $((y + h)) -gt $bottom ]] && bottom=$((y + h))
  done
  [[ -n $left ]] || return 0
  left=$((left - SHOT_MARGIN)) top=$((top - SHOT_MARGIN - SHOT_TITLE_ROOM))
  right=$((right + SHOT_MARGIN)) bottom=$((bottom + SHOT_MARGIN))
  ((left < 0)) && left=0
  ((top < 0)) && top=0
  ((right > sw)) && right=$sw
  ((bottom > sh)) && bottom=$sh
  echo "$left $top $((right - left)) $((bottom - top))"
}

# shot NAME [CAPTION]: a picture of the console's windows for the gallery. CAPTION says what
# it shows; the checks the scenario made since the last picture are listed below it.
shot() {
  [[ -n ${DISPLAY:-} && -n ${xvfb_pid:-} ]] || return 0
  shot_count=$((${shot_count:-0} + 1))
  local base file area crop=()
  base=$(printf '%s/%s-%02d-%s' "$PELORIN_GALLERY" "$scenario" "$shot_count" "$1")
  file=$base.png
  area=$(shot_area)
  if [[ -n $area ]]; then
    local x y w h
    read -r x y w h <<<"$area"
    crop=(-crop "${w}x$h+$x+$y" +repage)
  fi
  import -window root "${crop[@]}" "$file" 2>/dev/null || return 0
  {
    printf '%s\n' "${2:-$1}"
    local check
    for check in "${checks_since_shot[@]}"; do printf '%s\n' "$check"; done
  } >"$base.txt"
  checks_since_shot=()
  e2e_log "picture: $(basename "$file")"
}

html_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }

# The gallery's page: every picture at its own size, under a caption of what it shows and
# what had been checked when it was taken.
write_gallery_index() {
  local index=$PELORIN_GALLERY/index.html file name caption
  {
    echo '<!DOCTYPE html><html lang="zh-Hant"><meta charset="utf-8"><title>Pelorin e2e gallery</title>'
    echo '<style>body{font-family:sans-serif} figure{margin:16px 0} img{border:1px solid #999;display:block}'
    echo 'figcaption{max-width:60em} figcaption ul{margin:4px 0;color:#444}</style>'
    echo '<h1>Pelorin e2e scenarios</h1>'
    local last=
    for file in "$PELORIN_GALLERY"/*.png; do
      [[ -e $file ]] || continue
      name=$(basename "$file" .png)
      if [[ ${name%%-*} != "$last" ]]; then
        last=${name%%-*}
        echo "<h2>$last</h2>"
      fi
      echo "<figure><img src=\"$name.png\" alt=\"$name\"><figcaption><b>$name</b>"
      if [[ -f $PELORIN_GALLERY/$name.txt ]]; then
        caption=$(head -n 1 "$PELORIN_GALLERY/$name.txt" | html_escape)
        echo ": $caption"
        if (($(wc -l <"$PELORIN_GALLERY/$name.txt") > 1)); then
          echo '<br>Checked before this picture:<ul>'
          tail -n +2 "$PELORIN_GALLERY/$name.txt" | html_escape | sed 's|.*|<li>&</li>|'
          echo '</ul>'
        fi
      fi
      echo '</figcaption></figure>'
    done
    echo '</html>'
  } >"$index.tmp" && mv "$index.tmp" "$index"
}

# --- the scenario's life -------------------------------------------------------------------
setup() {
  [[ $scenario == dpi_192 ]] && screen_size=$LARGE_SCREEN_SIZE
  sdir=$PELORIN_E2E_WORK/$scenario
  rm -rf "$sdir"
  mkdir -p "$sdir" "$PELORIN_GALLERY"
  rm -f "$PELORIN_GALLERY/$scenario"-*.png "$PELORIN_GALLERY/$scenario"-*.txt
  ADMIN_PASSWORD=Adm1n-$RANDOM
  start_display
  prepare_prefix
  # The harness's own waits are not the scenario's checks.
  checks_since_shot=()
}

# Ends a process this script started and waits for it, so that the next scenario does not
# meet its display still going away.
stop_child() {
  [[ -n $1 ]] || return 0
  kill "$1" 2>/dev/null
  local deadline=$(($(now_ms) + 5000))
  while ! process_gone "$1" && (($(now_ms) < deadline)); do
    sleep 0.05
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

teardown() {
  local status=$?
  timeout 20 wineserver -k >/dev/null 2>&1
  timeout 20 wineserver -w >/dev/null 2>&1
  stop_server
  stop_child "${wm_pid:-}"
  stop_child "${xvfb_pid:-}"
  write_gallery_index
  if ((status == 0)); then e2e_log "passed"; else e2e_log "failed; logs in $sdir"; fi
  exit "$status"
}
