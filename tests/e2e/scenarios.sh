# The e2e scenarios, one function each (scenario_NAME). They use the harness of lib.sh.

readonly WELCOME='歡迎使用 Tarvose Mail Server 遠端管理工具！'
readonly SEPARATOR=$(printf '%*s' 381 '' | tr ' ' '-')
readonly ADMIN_DIALOG='管理者密碼'
readonly STAMP='\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] '

# The console on screen, active, with the welcome rows.
open_console() {
  start_console
  wait_console_shown
  wait_pane_has "$WELCOME"
  xdotool windowactivate --sync "$(console_id)" >/dev/null 2>&1 || true
}

# Closes the console with the keyboard (Alt+F4 reaches it as the close command).
close_console() {
  xdotool windowactivate --sync "$(console_id)" >/dev/null 2>&1 || true
  key alt+F4
  wait_console_exited
}

# Answers the administrator password prompt with the mouse and the keyboard.
answer_admin_prompt() {
  wait_dialog "$ADMIN_DIALOG"
  click_control 1019 "$ADMIN_DIALOG"
  type_text "$1"
  click_control 1 "$ADMIN_DIALOG"
  wait_until "$WAIT_LIMIT" "prompt closed" dialog_gone "$ADMIN_DIALOG"
}

# The last session has ended: its last row, 中斷連線！, then a separator, are the newest rows.
session_over() { [[ $(peek rows 2 | head -n 1 | cut -f 2-) =~ ^${STAMP}中斷連線！$ ]]; }
wait_session_over() { wait_until "$WAIT_LIMIT" "end of the session in the pane" session_over; }

scenario_first_start() {
  start_wineserver
  [[ -z $(reg_value SMTP) ]] || fail "the registry is not empty"
  open_console
  shot started "The console at its first start with an empty registry: the welcome row and its separator in the pane"
  local rows
  rows=$(pane_rows)
  [[ $(wc -l <<<"$rows") == 2 ]] || fail "the pane holds other rows than the welcome: $rows"
  [[ $(sed -n 1p <<<"$rows") =~ ^0000FF$'\t'${STAMP}${WELCOME}$ ]] || fail "welcome row: $(sed -n 1p <<<"$rows")"
  expect_eq "$(sed -n 2p <<<"$rows")" "8080FF"$'\t'"$SEPARATOR" "the separator below the welcome"
  status_is() { [[ $(peek text 1040) == "$1" ]]; }
  wait_until "$WAIT_LIMIT" "status line saying no server is set" status_is '未指定郵件主機位址...'
  # Read until it answers: a peek that could not start under a loaded Wine prints nothing.
  wait_until "$WAIT_LIMIT" "login button saying 登入(&P)" control_says 1061 '登入(&P)'
  shot no-server "No server set: the status line says so and the login button reads 登入(&P)"
  close_console
  expect_eq "$(reg_value Version)" 0x1 "Version written at exit"
  expect_eq "$(reg_value Interval)" "" "nothing but Version written"
}

# A console whose settings name this scenario's server; the monitor off unless asked.
console_for_server() {
  local interval=$1
  shift
  start_server
  seed_settings "SMTP=$server_addr" "Interval=$interval" "$@"
  open_console
}

scenario_keyboard_login() {
  console_for_server 0
  key alt+p
  wait_dialog "$ADMIN_DIALOG"
  # The prompt opens on its first tab stop, OK; the password box comes after Cancel.
  key Tab Tab
  type_text "$ADMIN_PASSWORD"
  shot password-typed "The administrator password prompt opened with Alt+P, the password typed after two tabs"
  key Return
  wait_until "$WAIT_LIMIT" "prompt closed" dialog_gone "$ADMIN_DIALOG"
  wait_pane_has '完成！'
  wait_session_over
  wait_until "$WAIT_LIMIT" "login in the server's log" server_log_has 'NONE: 250'
  login_caption() { [[ $(peek text 1061) == '重新登入' ]]; }
  wait_until "$WAIT_LIMIT" "login button saying 重新登入" login_caption
  shot logged-in "After the login: the session in the pane, the login button now reads 重新登入"
  expect_true_picture
  ! pane_texts | grep -qF "$ADMIN_PASSWORD" || fail "the pane shows the admin password"
}

scenario_accounts_with_mouse() {
  console_for_server 0
  # Add: the password prompt first, then the account.
  click_control 1001
  answer_admin_prompt "$ADMIN_PASSWORD"
  wait_dialog '新增帳號'
  click_control 1076 '新增帳號'; type_text 'alice'
  click_control 1077 '新增帳號'; type_text 'Garden-7'
  click_control 1078 '新增帳號'; type_text 'Garden-7'
  shot add-account "The add-account dialog filled in with the mouse and the keyboard, before OK"
  click_control 1 '新增帳號'
  wait_until "$WAIT_LIMIT" "AUSR in the server's log" server_log_has 'AUSR account=alice: 250'
  # A command clicked while the last session is still closing is refused as busy.
  wait_session_over
  grep -q 'alice' "$sdir/data/refserver.db" || fail "alice is not in the server's store"

  # Edit: a confirmation that differs in case only is refused with a message box.
  click_control 1002
  wait_dialog '修改密碼'
  click_control 1019 '修改密碼'; type_text 'alice'
  click_control 1057 '修改密碼'; type_text 'River-9'
  click_control 1073 '修改密碼'; type_text 'river-9'
  click_control 1 '修改密碼'
  wait_dialog '密碼不相符'
  shot case-different-confirmation "The edit dialog refused a confirmation that differs in case: the mismatch message box"
  click_control 1 '密碼不相符'
  wait_until "$WAIT_LIMIT" "message box closed" dialog_gone '密碼不相符'
  expect_eq "$(peek text 1057 '修改密碼')" "" "new password box emptied after the mismatch"
  click_control 1057 '修改密碼'; type_text 'River-9'
  click_control 1073 '修改密碼'; type_text 'River-9'
  click_control 1 '修改密碼'
  wait_until "$WAIT_LIMIT" "EUSR in the server's log" server_log_has 'EUSR account=alice: 250'
  server_log | grep -c 'EUSR' | grep -qx 1 || fail "the refused confirmation reached the server"
  wait_session_over

  # List, then delete, then list again.
  click_control 1015
  wait_until "$WAIT_LIMIT" "QUSR in the server's log" server_log_has 'QUSR: 250 (1 listed)'
  wait_pane_has '] 250-alice'
  wait_session_over
  click_control 1003
  wait_dialog '刪除帳號'
  click_control 1079 '刪除帳號'; type_text 'alice'
  click_control 1 '刪除帳號'
  wait_until "$WAIT_LIMIT" "DUSR in the server's log" server_log_has 'DUSR account=alice: 250'
  wait_session_over
  click_control 1015
  wait_until "$WAIT_LIMIT" "empty listing in the server's log" server_log_has 'QUSR: 250 (0 listed)'
  ! grep -q 'alice' "$sdir/data/refserver.db" || fail "alice is still in the server's store"
  wait_session_over
  shot accounts-done "After add, edit, list, delete and list again: the last listing in the pane"
  expect_true_picture
}

refusals() { server_log | grep -c ': 535'; }
refused_times() { [[ $(refusals) -ge $1 ]]; }

scenario_wrong_admin_password() {
  console_for_server 0
  click_control 1061
  answer_admin_prompt "wrong-$ADMIN_PASSWORD"
  wait_until "$WAIT_LIMIT" "refusal in the server's log" refused_times 1
  wait_console_shown
  # The refused run ends on its red row; the connection stays open until the next command.
  last_row_red() { pane_rows | tail -n 2 | head -n 1 | grep -q '^FF0000'; }
  wait_until "$WAIT_LIMIT" "the red row as the last entry" last_row_red
  shot wrong-password "A login with a wrong password: the red row of the refusal is the newest entry"
  expect_true_picture
  # The login keeps the typed password although it was refused, and the caption changes.
  wait_until "$WAIT_LIMIT" "login caption 重新登入 after the run" control_says 1061 '重新登入'
  # So the next command goes out with it, without a prompt, and is refused in turn...
  click_control 1015
  wait_until "$WAIT_LIMIT" "second refusal" refused_times 2
  red_rows() { (($(pane_rows | grep -c '^FF0000') >= $1)); }
  wait_until "$WAIT_LIMIT" "second red row" red_rows 2
  dialog_gone "$ADMIN_DIALOG" || fail "a prompt opened although a password was kept"
  # ...which forgets it: the command after that prompts again, and the right one works. The
  # refusal can come back within a double click's time: click elsewhere on the button.
  CLICK_SHIFT=12 click_control 1015
  wait_dialog "$ADMIN_DIALOG"
  shot prompt-came-back "The command after the second refusal opens the password prompt again"
  answer_admin_prompt "$ADMIN_PASSWORD"
  wait_until "$WAIT_LIMIT" "listing in the server's log" server_log_has 'QUSR: 250'
  wait_session_over
  shot listed "The right password typed into that prompt: the listing in the pane"
  click_control 1015
  listed_twice() { [[ $(server_log | grep -c 'QUSR: 250') -ge 2 ]]; }
  wait_until "$WAIT_LIMIT" "second listing without a prompt" listed_twice
  dialog_gone "$ADMIN_DIALOG" || fail "the prompt came back although the password was accepted"
  expect_eq "$(refusals)" 2 "refusals in the server's log"
}

scenario_settings_kept() {
  start_server
  open_console
  click_control 1005
  wait_dialog '設定'
  click_control 1045 '設定'; key ctrl+a; type_text "$server_addr"
  click_control 1019 '設定'; key ctrl+a; type_text '7'
  click_control 1034 '設定'
  shot settings-dialog "The settings dialog with this server, a 7-second interval and start with Windows ticked, before OK"
  click_control 1 '設定'
  wait_until "$WAIT_LIMIT" "settings closed" dialog_gone '設定'
  expect_eq "$(reg_value SMTP)" "$server_addr" "SMTP stored"
  expect_eq "$(reg_value Interval)" 0x7 "Interval stored"
  expect_eq "$(reg_value LaunchOnStartup)" 0x1 "LaunchOnStartup stored"
  expect_eq "$(reg_value StartInTray)" 0x0 "StartInTray stored"
  [[ -f $startup_dir/Pelorin.lnk ]] || fail "no start-up shortcut in $startup_dir"
  grep -qa 'Pelorin.exe' "$startup_dir/Pelorin.lnk" || fail "the shortcut does not name Pelorin.exe"
  counting() { peek text 1040 | grep -q '^距離下次連線測試還有 [1-7] 秒...$'; }
  wait_until "$WAIT_LIMIT" "countdown from 7" counting
  wait_until "$WAIT_LIMIT" "a probe of the server" server_log_has 'connected: 220'
  close_console

  open_console
  wait_until "$WAIT_LIMIT" "countdown after the restart" counting
  click_control 1005
  wait_dialog '設定'
  expect_eq "$(peek text 1045 '設定')" "$server_addr" "address shown after the restart"
  expect_eq "$(peek text 1019 '設定')" "7" "interval shown after the restart"
  shot settings-after-restart "The settings dialog after a restart of the console shows the stored address and interval"
  click_control 2 '設定'
  wait_until "$WAIT_LIMIT" "settings closed" dialog_gone '設定'

  # An interval of 0: no countdown left standing, the status line says the monitor is off.
  click_control 1005
  wait_dialog '設定'
  click_control 1019 '設定'; key ctrl+a; type_text '0'
  click_control 1 '設定'
  wait_until "$WAIT_LIMIT" "settings closed" dialog_gone '設定'
  monitor_off() { [[ $(peek text 1040) == '自動監控已關閉' ]]; }
  wait_until "$WAIT_LIMIT" "the status line saying the monitor is off" monitor_off
  expect_eq "$(reg_value Interval)" 0x0 "Interval 0 stored"
  shot monitor-off "Interval 0 saved: the status line says the monitor is off"
}

# Wine's tray without a desktop tray: a small window whose icons sit in a row from the left.
tray_window() { xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1; }
tray_shown() { [[ -n $(tray_window) ]]; }
# tray_click BUTTON [REPEAT]: on the first icon.
tray_click() {
  wait_until "$WAIT_LIMIT" "tray window" tray_shown
  local x y w h
  read -r x y w h < <(x_geometry "$(tray_window)")
  xdotool mousemove $((x + h / 2)) $((y + h / 2)) click --repeat "${2:-1}" --delay 80 "$1"
}
# A window of the console's process on screen while the console is hidden: its pop-up menu.
menu_window() { xdotool search --onlyvisible --classname '^pelorin\.exe$' 2>/dev/null | head -n 1 | grep .; }
# The minimise box of the window manager's title bar: the first of its three buttons at the
# right end (openbox's default layout), centred 11 px above the client area.
click_minimise_box() {
  local x y w h
  read -r x y w h < <(x_geometry "$(console_id)")
  xdotool mousemove $((x + w - 43)) $((y - 11)) click 1
}
hidden_in_tray() { [[ $(peek window | sed -n 2p) == 0 ]]; }

scenario_tray() {
  start_server
  seed_settings "SMTP=$server_addr" "Interval=0" "StartInTray=1"
  start_console
  wait_until "$WAIT_LIMIT" "tray window" tray_shown
  wait_until "$WAIT_LIMIT" "console running hidden" hidden_in_tray
  shot started-in-tray "Started in the tray: only Wine's tray window with the console's icon, no console window"
  console_hidden || fail "the console window is on screen after a start in the tray"
  tray_click 1 2
  wait_console_shown
  shot after-double-click "A double click on the tray icon brought the console window back"
  # Minimised: into the tray again.
  click_minimise_box
  wait_until "$WAIT_LIMIT" "console hidden" hidden_in_tray
  shot minimised "The minimise box hid the console into the tray again"
  tray_click 3
  wait_until "$WAIT_LIMIT" "tray menu" menu_window
  shot tray-menu "A right click on the tray icon opened its menu: 伺服器清單(L)..., a separator, 結束"
  local mx my mw mh
  read -r mx my mw mh < <(x_geometry "$(menu_window)")
  # The menu's last item, 結束: a few pixels above the menu's bottom border.
  xdotool mousemove $((mx + mw / 2)) $((my + mh - 8)) click 1
  wait_console_exited
  tray_gone() { ! tray_shown; }
  wait_until "$WAIT_LIMIT" "tray icon removed" tray_gone
  expect_eq "$(reg_value Version)" 0x1 "Version written after 結束"
}

# drag_corner X Y WIDTH HEIGHT DX DY: the window's bottom-right grip dragged by (DX, DY).
drag_corner() {
  local gx=$(($1 + $3 - 5)) gy=$(($2 + $4 + 3))
  xdotool mousemove "$gx" "$gy" mousedown 1
  xdotool mousemove $((gx + $5 / 2)) $((gy + $6 / 2))
  xdotool mousemove $((gx + $5)) $((gy + $6)) mouseup 1
}

# expect_first_size_kept WINDOW0 W0 H0: the console dragged far smaller stops at its first
# size, WINDOW0 as `peek window` gave it and W0xH0 as X showed it.
window_settled() { [[ $(x_geometry "$(console_id)") == "$(sleep 0.3; x_geometry "$(console_id)")" ]]; }
expect_first_size_kept() {
  local w0=$2 h0=$3 ww0 hh0 x y w h ww hh
  read -r _ _ ww0 hh0 <<<"$1"
  read -r x y w h < <(x_geometry "$(console_id)")
  drag_corner "$x" "$y" "$w" "$h" -400 -400
  wait_until "$WAIT_LIMIT" "window size settled" window_settled
  # The console keeps its first size as its minimum. Wine gives the window manager no minimum
  # for a resizable window, so the frame the window manager drew smaller is drawn anew at the
  # size the console kept.
  read -r _ _ ww hh < <(peek window | head -n 1)
  ((ww >= ww0 && hh >= hh0)) || fail "the console became smaller than its first size: ${ww0}x$hh0 -> ${ww}x$hh"
  read -r _ _ w h < <(x_geometry "$(console_id)")
  ((w >= w0 && h >= h0)) || fail "the window on screen is cut to ${w}x$h (first ${w0}x$h0)"
  e2e_log "ok: the console kept ${ww}x$hh (first ${ww0}x$hh0); on screen ${w}x$h (first ${w0}x$h0)"
}

scenario_resize() {
  open_console
  local x y w h
  read -r x y w h < <(x_geometry "$(console_id)")
  local pane0 login0
  pane0=$(peek rect 1000)
  login0=$(peek rect 1061)
  window0=$(peek window | head -n 1)
  shot initial-size "The console at its first size"
  # Drag the grip at the frame's bottom-right corner (below the client) 200 px right and
  # 120 px down.
  drag_corner "$x" "$y" "$w" "$h" 200 120
  grown() { local g; read -r _ _ g _ < <(x_geometry "$(console_id)"); ((g >= w + 150)); }
  wait_until "$WAIT_LIMIT" "window grown" grown
  local px py pw ph pw0 ph0 lx lx0
  read -r px py pw ph <<<"$(peek rect 1000)"
  read -r _ _ pw0 ph0 <<<"$pane0"
  ((pw > pw0 && ph > ph0)) || fail "the pane did not grow: $pane0 -> $px $py $pw $ph"
  read -r lx _ _ _ <<<"$(peek rect 1061)"
  read -r lx0 _ _ _ <<<"$login0"
  ((lx > lx0)) || fail "the login button did not follow the right edge"
  shot enlarged "The console dragged 200 px wider and 120 px taller: the pane grew, the buttons followed the right edge"
  expect_first_size_kept "$window0" "$w" "$h"
  shot dragged-smaller "The console dragged far smaller stops at its first size, every command button inside"
}

greeting_rows() { pane_texts | grep -c '^\[..:..:..\] 220 pelorin-refserver ready$'; }

scenario_server_stopped() {
  keep_address=1
  console_for_server 1
  wait_until "$WAIT_LIMIT" "a probe of the server" server_log_has 'connected: 220'
  click_minimise_box
  wait_until "$WAIT_LIMIT" "console in the tray" hidden_in_tray
  stop_server
  red_row() { pane_rows | grep -q '^FF0000'; }
  wait_until "$WAIT_LIMIT" "red row after the server stopped" red_row
  wait_console_shown
  shot server-down "The server stopped while the console sat in the tray: the failed probe brought it back with a red row"
  start_server
  local greetings
  greetings=$(greeting_rows)
  greeted_again() { (($(greeting_rows) >= greetings + 2)); }
  wait_until "$WAIT_LIMIT" "greetings in the pane after the server came back" greeted_again
  wait_session_over
  shot server-back "The server is back: the next probes greet again"
  # Probes go on meanwhile: only a frame whose rows held still is judged.
  expect_true_frame
}

# The order of the top-level windows, bottom first, as the window manager keeps it.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, / /g'; }
# above UPPER LOWER: window UPPER (an id in decimal) lies above LOWER.
above() {
  local order upper lower
  order=" $(stacking | sed 's/ /  /g') "
  upper=$(printf '0x%x' "$1") lower=$(printf '0x%x' "$2")
  [[ $order == *" $lower "*" $upper "* ]]
}

scenario_alarm_comes_forward() {
  keep_address=1
  console_for_server 2
  wait_until "$WAIT_LIMIT" "a probe of the server" server_log_has 'connected: 220'
  local console x y w h
  console=$(console_id)
  read -r x y w h < <(x_geometry "$console")
  # Another program over the whole console, with the keyboard.
  xmessage -name pelorin-cover -geometry "$((w + 40))x$((h + 60))+$((x - 20))+$((y - 40))" \
    'Another program, in use' </dev/null >/dev/null 2>&1 &
  local cover_pid=$! cover
  cover_shown() { cover=$(xdotool search --onlyvisible --classname '^pelorin-cover$' 2>/dev/null | head -n 1) && [[ -n $cover ]]; }
  wait_until "$WAIT_LIMIT" "the other program's window" cover_shown
  xdotool windowactivate --sync "$cover" >/dev/null 2>&1 || true
  wait_until "$WAIT_LIMIT" "focus in the other program" focus_is "$cover"
  wait_until "$WAIT_LIMIT" "the other program over the console" above "$cover" "$console"
  shot covered "Another program over the console, with the keyboard focus"
  stop_server
  red_row() { pane_rows | grep -q '^FF0000'; }
  wait_until "$WAIT_LIMIT" "red row after the server stopped" red_row
  wait_until "$WAIT_LIMIT" "the console above the other program" above "$console" "$cover"
  focus_is "$cover" || fail "the console took the focus from the other program ($(xdotool getactivewindow))"
  e2e_log "ok: the console came forward; the other program kept the focus"
  shot came-forward "The server stopped: the console came forward over the other program, which kept the focus"
  stop_child "$cover_pid" || true
}

# What one probe writes, each row followed by a separator.
readonly PROBE_ROWS='正在偵測伺服器狀態...|220 pelorin-refserver ready|HELO *|250 Hello|QUIT|221 Bye|完成！|中斷與 SMTP 伺服器連線|中斷連線！'
readonly BURST_PROBES=8
# probes_done N: the server has logged at least N probes to their end.
probes_done() { (($(server_log | grep -c 'disconnected: quit') >= $1)); }

# Every second row is a separator, and the rows between them are complete probes in order.
check_probe_rows() {
  local rows=$1 expected_probes=$2
  awk -v sep="$SEPARATOR" -F '\t' 'NR > 2 && NR % 2 == 0 && $2 != sep {bad = NR} END {exit bad ? 1 : 0}' <<<"$rows" ||
    fail "a row between two entries is not a separator"
  local texts
  texts=$(awk -F '\t' 'NR > 2 && NR % 2 == 1 {print $2}' <<<"$rows")
  local previous='' stamp line n=0 i=0 pattern
  local -a expected
  IFS='|' read -r -a expected <<<"$PROBE_ROWS"
  while IFS= read -r line; do
    stamp=${line:1:8}
    [[ -z $previous || ! $stamp < $previous ]] || fail "row stamped $stamp comes after $previous"
    previous=$stamp
    pattern=${expected[i]}
    # shellcheck disable=SC2053
    [[ ${line:11} == $pattern ]] || fail "probe $((n + 1)), row $((i + 1)): '${line:11}', expected '$pattern'"
    i=$(((i + 1) % ${#expected[@]}))
    ((i == 0)) && n=$((n + 1))
  done <<<"$texts"
  ((i == 0)) || fail "the last probe is cut short after row $i"
  expect_eq "$n" "$expected_probes" "probes in the pane, each complete and in order"
}

scenario_probe_burst() {
  console_for_server 1
  wait_until 40 "$BURST_PROBES probes" probes_done "$BURST_PROBES"
  wait_session_over
  local rows log
  rows=$(pane_rows)
  log=$(server_log)
  shot probes "A one-second monitor interval after several probes: every probe complete and in order in the pane"
  expect_true_frame
  # The pane against the server's log: as many probes, each greeted in the same second.
  local logged pane_probes
  logged=$(grep -c 'disconnected: quit' <<<"$log")
  pane_probes=$(grep -c $'\t'"${STAMP}220 pelorin-refserver ready\$" <<<"$rows")
  # One more probe may have ended between the two reads.
  ((pane_probes == logged || pane_probes == logged - 1)) || fail "the pane shows $pane_probes probes, the log $logged"
  check_probe_rows "$rows" "$pane_probes"
  local pane_times log_times
  pane_times=$(grep $'\t'"${STAMP}220 pelorin-refserver ready\$" <<<"$rows" | cut -c 9-16)
  log_times=$(grep 'connected: 220' <<<"$log" | head -n "$pane_probes" | while read -r at _; do date -d "$at" +%s; done)
  local pane_seconds
  pane_seconds=$(while read -r t; do date -d "$t" +%s; done <<<"$pane_times")
  paste <(echo "$pane_seconds") <(echo "$log_times") | awk '{d = $1 - $2; if (d < -1 || d > 1) exit 1}' ||
    fail "the pane's greetings are not stamped with the server's connection times"
  e2e_log "ok: $pane_probes probes in the pane match the server's log"
}

# Frames of the pane while probes run, judged against the rows the list holds (peek frame):
# sample_frames JUDGED WHAT: until JUDGED frames were judged, or for at most
# FRAME_PHASE_LIMIT seconds. Counts into frames_true, frames_wrong and frames_moving (the
# rows moved while the frame was taken: no judgement), and frames_behind when the newest row
# was out of view although nobody scrolled; the pictures of wrong frames are kept.
readonly FRAME_PHASE_LIMIT=30
sample_frames() {
  local deadline=$(($(now_ms) + FRAME_PHASE_LIMIT * 1000)) report status top count rows
  local until=$((frames_true + frames_wrong + $1))
  while (($(now_ms) < deadline && frames_true + frames_wrong < until)); do
    report=$(wine "$PELORIN_PEEK" frame 2>&1 | tr -d '\r')
    status=$?
    read -r top count rows <<<"$(head -n 1 <<<"$report")"
    report=$(tail -n +2 <<<"$report")
    case $status in
      0) frames_true=$((frames_true + 1)) ;;
      4) frames_moving=$((frames_moving + 1)) ;;
      3)
        frames_wrong=$((frames_wrong + 1))
        e2e_log "wrong frame $frames_wrong ($2): $(head -n 3 <<<"$report" | tr '\n' ';')"
        import -window root "$sdir/wrong-frame-$frames_wrong.png" 2>/dev/null
        ;;
      *) fail "the pane could not be looked at: $report" ;;
    esac
    if ((top + rows < count)); then
      frames_behind=$((frames_behind + 1))
      e2e_log "the newest row out of view ($2): top $top, $count rows, $rows shown"
    fi
    sleep 0.1
  done
}

# One frame of the pane judged while probes may be writing: the frames in which the rows moved
# are looked at again.
expect_true_frame() {
  local attempt report status
  for attempt in $(seq 1 20); do
    report=$(wine "$PELORIN_PEEK" frame 2>&1 | tr -d '\r')
    status=$?
    case $status in
      0) e2e_log "ok: a frame of the pane shows its rows"; return 0 ;;
      3) fail "the pane on screen is not its rows: $(tail -n +2 <<<"$report" | head -n 3 | tr '\n' ';')" ;;
      4) sleep 0.2 ;;
      *) fail "the pane could not be looked at: $report" ;;
    esac
  done
  fail "the pane's rows never held still for a frame"
}

scenario_pane_frames() {
  # A probe every other second: frames fall both inside probes and between them.
  console_for_server 2
  wait_until "$WAIT_LIMIT" "two probes" probes_done 2
  frames_true=0 frames_wrong=0 frames_moving=0 frames_behind=0
  sample_frames 6 "while probes run"
  local x y w h
  read -r x y w h < <(x_geometry "$(console_id)")
  drag_corner "$x" "$y" "$w" "$h" 200 150
  grown() { local g; read -r _ _ g _ < <(x_geometry "$(console_id)"); ((g >= w + 150)); }
  wait_until "$WAIT_LIMIT" "window grown" grown
  sample_frames 3 "after growing the window"
  read -r x y w h < <(x_geometry "$(console_id)")
  drag_corner "$x" "$y" "$w" "$h" -200 -150
  wait_until "$WAIT_LIMIT" "window size settled" window_settled
  local probes
  probes=$(server_log | grep -c 'disconnected: quit')
  wait_until "$WAIT_LIMIT" "a probe after the window shrank" probes_done $((probes + 1))
  sample_frames 6 "after shrinking the window"
  shot after-shrinking "The window shrunk back while probes run: the pane still shows its newest row"
  e2e_log "frames sampled: $((frames_true + frames_wrong + frames_moving)), true $frames_true, wrong $frames_wrong, moving (not judged) $frames_moving; newest row out of view in $frames_behind"
  ((frames_wrong == 0)) || fail "$frames_wrong frames of the pane were not its rows"
  ((frames_behind == 0)) || fail "the pane stopped following its newest row in $frames_behind frames"
  ((frames_true >= 10)) || fail "only $frames_true frames could be judged"
}

scenario_pane_at_the_cap() {
  keep_address=1
  console_for_server 120
  # Probes started by clicks on the status line, one after the other, until the pane is full
  # and every further row pushes the oldest out while the newest stay in view.
  local x y w h probe
  read -r x y w h <<<"$(peek rect 1040)"
  for probe in $(seq 1 30); do
    xdotool mousemove $((x + w / 2 + probe % 2 * 30)) $((y + h / 2)) click 1
    wait_until "$WAIT_LIMIT" "probe $probe in the server's log" probes_done "$probe"
    wait_session_over
  done
  local rows
  rows=$(pane_rows)
  echo "$rows" >"$sdir/pane-rows.txt"
  expect_eq "$(wc -l <<<"$rows")" 501 "rows in the pane at the cap"
  # The newest 27 probes are whole in the pane, in order.
  check_probe_rows "$( (printf 'x\tx\nx\tx\n'; tail -n $((27 * 18)) <<<"$rows") )" 27
  shot at-the-cap "The pane at its cap of 501 rows after 30 probes, the newest in view"
  expect_true_picture
  # Failed probes at the cap: each writes a few rows in one short burst.
  stop_server
  red_rows() { (($(peek rows 40 | grep -c '^FF0000') >= $1)); }
  for probe in 1 2 3; do
    xdotool mousemove $((x + w / 2 + probe % 2 * 30)) $((y + h / 2)) click 1
    wait_until "$WAIT_LIMIT" "red row of failed probe $probe" red_rows "$probe"
  done
  expect_eq "$(pane_rows | wc -l)" 501 "rows in the pane at the cap"
  shot failed-probes-at-the-cap "Three failed probes at the cap: their red rows at the bottom, still 501 rows"
  expect_true_picture
}

# starts_and_ends PROGRAM: runs one more start of PROGRAM; true when it ended by itself, with
# exit code 0, within the wait limit.
starts_and_ends() {
  (cd "$(dirname "$1")" && exec timeout "$WAIT_LIMIT" wine "$(basename "$1")" </dev/null \
    >>"$sdir/second.out" 2>&1)
}
console_count() { xdotool search --onlyvisible --name "^${CONSOLE_TITLE}\$" 2>/dev/null | wc -l; }

scenario_second_start() {
  start_server
  seed_settings "SMTP=$server_addr" "Interval=0" "StartInTray=1"
  start_console
  wait_until "$WAIT_LIMIT" "console running hidden" hidden_in_tray
  shot in-tray "The first console started in the tray (only Wine's tray window is on screen)"
  starts_and_ends "$PELORIN_EXE" || fail "the second start did not end at once"
  wait_console_shown
  shot brought-forward "A second start of the same program brought the first console forward and ended"
  expect_eq "$(console_count)" 1 "console windows after the second start"
  kill -0 "$console_pid" 2>/dev/null || fail "the first console ended"
  # Under another name: its own settings and its own console beside the first.
  cp "$PELORIN_EXE" "$sdir/PelorinCopy.exe"
  (cd "$sdir" && exec setsid wine PelorinCopy.exe </dev/null >>"$sdir/copy.out" 2>&1) &
  local copy_pid=$!
  two_consoles() { [[ $(console_count) == 2 ]]; }
  wait_until "$WAIT_LIMIT" "a second console under another name" two_consoles
  # Both open centred, one over the other: set them side by side to picture both.
  local first= copy= id
  for id in $(xdotool search --onlyvisible --name "^${CONSOLE_TITLE}\$"); do
    case $(xprop -id "$id" WM_CLASS) in
      *'"pelorincopy.exe"'*) copy=$id ;;
      *'"pelorin.exe"'*) first=$id ;;
    esac
  done
  [[ -n $first && -n $copy ]] || fail "the two consoles cannot be told apart by program"
  checked "one console window of each program"
  local sw sh w h
  IFS=x read -r sw sh <<<"$SCREEN_SIZE"
  read -r _ _ w h < <(x_geometry "$copy")
  xdotool windowmove "$first" 8 32
  xdotool windowmove "$copy" $((sw - w - 8)) $((sh - h - 8))
  apart() {
    local a b
    read -r a _ < <(x_geometry "$first")
    read -r b _ < <(x_geometry "$copy")
    ((b - a >= sw - w - 100))
  }
  wait_until "$WAIT_LIMIT" "the two consoles set apart" apart
  shot other-name "The same program under another name runs its own console beside the first (moved apart to show both)"
  kill -0 "$copy_pid" 2>/dev/null || fail "the copy under another name ended"
}

# The pane's rows as the clipboard and a saved file hold them: one a line with its date,
# separators empty.
pane_as_text() { pane_texts | sed -e "s/^${SEPARATOR}\$//" -e "s/^\[\([0-2][0-9]:\)/[$(date +%F) \1/"; }
clipboard_text() { xclip -selection clipboard -o 2>/dev/null | tr -d '\r'; }
# The pane's context menu from a right click on its first row.
pane_menu() {
  local x y w h
  read -r x y w h <<<"$(peek rect 1000)"
  xdotool mousemove $((x + 40)) $((y + 8)) click 3
  # The menu is one more window of the console's process on screen.
  menu_open() { (($(xdotool search --onlyvisible --classname '^pelorin\.exe$' 2>/dev/null | wc -l) > 1)); }
  wait_until "$WAIT_LIMIT" "pane menu" menu_open
}

scenario_pane_copy_save() {
  console_for_server 0
  click_control 1040  # one probe, for a few more rows
  wait_session_over
  # Select all and copy with the keyboard.
  click_control 1000
  key ctrl+a ctrl+c
  copied() { [[ $(clipboard_text) == "$(pane_as_text)" ]]; }
  wait_until "$WAIT_LIMIT" "the pane's rows on the clipboard" copied
  clipboard_text | grep -q "^\[$(date +%F) [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] 220 pelorin-refserver ready\$" ||
    fail "no dated greeting on the clipboard"
  shot all-selected "Ctrl+A, Ctrl+C in the pane: every row selected and on the clipboard"
  # Esc lets the selection go; a right click on the first row then selects it alone, and the
  # menu's 複製 copies it.
  key Escape
  pane_menu
  key c
  welcome_copied() { [[ $(clipboard_text) == "$(pane_as_text | head -n 1)" ]]; }
  wait_until "$WAIT_LIMIT" "the right-clicked row on the clipboard" welcome_copied
  # Save through the menu's access key and the standard save dialog.
  pane_menu
  shot menu "The pane's context menu from a right click on a row"
  key s
  wait_dialog '儲存訊息內容'
  shot save-dialog "The standard save dialog opened from the menu's 儲存"
  local saved=$sdir/saved-pane.txt
  key ctrl+a
  type_text "Z:${saved//\//\\}"
  key Return
  wait_until "$WAIT_LIMIT" "save dialog closed" dialog_gone '儲存訊息內容'
  saved_file() { [[ -s $saved ]]; }
  wait_until "$WAIT_LIMIT" "the saved file" saved_file
  [[ $(head -c 3 "$saved" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "no UTF-8 byte order mark"
  [[ $(head -n 1 "$saved" | tail -c +4 | tr -d '\r') =~ ^Tarvose\ Mail\ Server\ 訊息內容　伺服器：${server_addr//./\\.}　儲存時間：[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9:]{8}$ ]] ||
    fail "the saved file's heading: $(head -n 1 "$saved")"
  expect_eq "$(tail -n +3 "$saved" | tr -d '\r')" "$(pane_as_text)" "the saved file's rows"
  # Clear through the menu.
  pane_menu
  key l
  pane_empty() { [[ -z $(pane_rows) ]]; }
  wait_until "$WAIT_LIMIT" "an empty pane" pane_empty
  shot cleared "The pane after 清除 from the menu"
}

# The console at a display scale: the prefix's DPI set before anything starts, then the
# window whole on the screen with every command button inside it, the login prompt drawn at
# that scale, and the smallest size the window can be dragged to still showing every button.
readonly COMMAND_BUTTONS='1061 1062 1005 1080 1001 1002 1003 1015'

# inside OUTER INNER: the rectangle INNER ("x y w h") lies within OUTER.
inside() {
  local ox oy ow oh ix iy iw ih
  read -r ox oy ow oh <<<"$1"
  read -r ix iy iw ih <<<"$2"
  ((ix >= ox && iy >= oy && ix + iw <= ox + ow && iy + ih <= oy + oh))
}

# expect_whole_on_screen WHAT RECT
expect_whole_on_screen() {
  local sw sh
  IFS=x read -r sw sh <<<"${screen_size:-$SCREEN_SIZE}"
  inside "0 0 $sw $sh" "$2" || fail "$1 ($2) does not fit the ${sw}x$sh screen"
  e2e_log "ok: $1 ($2) fits the ${sw}x$sh screen"
}

expect_buttons_inside_console() {
  local window id rect
  window=$(peek window | head -n 1)
  for id in $COMMAND_BUTTONS; do
    rect=$(peek rect "$id")
    inside "$window" "$rect" || fail "button $id ($rect) is cut off by the window ($window)"
  done
  e2e_log "ok: every command button lies inside the window"
}

console_at_dpi() {
  set_dpi "$1"
  console_for_server 0
  shot console "The console at this display scale, whole on the screen"
  expect_whole_on_screen "the console window" "$(peek window | head -n 1)"
  expect_buttons_inside_console
  click_control 1061
  wait_dialog "$ADMIN_DIALOG"
  shot login-prompt "The login prompt at this display scale"
  expect_whole_on_screen "the login prompt" "$(peek window "$ADMIN_DIALOG" | head -n 1)"
  key Escape
  wait_until "$WAIT_LIMIT" "prompt closed" dialog_gone "$ADMIN_DIALOG"
  # Dragged far smaller, the console stops at its first size, on screen too.
  local w h
  read -r _ _ w h < <(x_geometry "$(console_id)")
  expect_first_size_kept "$(peek window | head -n 1)" "$w" "$h"
  expect_buttons_inside_console
  shot dragged-smaller "The console dragged far smaller stops at its first size, every command button inside"
}

scenario_dpi_144() { console_at_dpi 144; }
scenario_dpi_192() { console_at_dpi 192; }

# A WM_DPICHANGED from another process carries an address of that process as its rectangle:
# the console must not scale half of itself before it finds it cannot read it.
scenario_hostile_dpi_message() {
  console_for_server 0
  local login0 pane0
  login0=$(peek rect 1061)
  pane0=$(peek rect 1000)
  peek bad-dpi-change 144
  wait_until "$WAIT_LIMIT" "console still there" console_shown
  [[ $(peek rect 1061) == "$login0" && $(peek rect 1000) == "$pane0" ]] ||
    fail "a malformed DPI change moved controls: login $login0 -> $(peek rect 1061), pane $pane0 -> $(peek rect 1000)"
  e2e_log "ok: the malformed DPI change left the console as it was"
  shot after-bad-message "The console after a malformed DPI-change message from another process: nothing moved"
}

# The account list window: filled from the server, narrowed as typed, two accounts deleted with
# one confirmation, then a password set from the selection through the edit dialog.
readonly ACCOUNT_LIST='帳號清單'
readonly ACCOUNT_LIST_MENU_ITEM=48  # IDM_ACCOUNT_LIST of the system menu

# Accounts written into the server's store before it starts again (all with the admin
# password's hash: each of them would cost a password hash through AUSR).
seed_accounts() {
  stop_server
  local db=$sdir/data/refserver.db hash name
  hash=$(awk '$1 == "admin" { print $2 }' "$db")
  for name in "$@"; do printf 'account %s %s\n' "$hash" "$name"; done >>"$db"
  start_server
}

list_count_is() { [[ $(peek text 1222 "$ACCOUNT_LIST") == "$1" ]]; }
selected_rows() { peek selected 1221 "$ACCOUNT_LIST" | tr '\n' ' '; }
# The confirmation is a message box captioned like the console: a second window of that name.
confirmation_shown() { (($(xdotool search --onlyvisible --name "^${CONSOLE_TITLE}\$" 2>/dev/null | wc -l) > 1)); }
confirmation_gone() { ! confirmation_shown; }

scenario_account_list_window() {
  start_server
  seed_accounts alice alina bob carol malik zed
  seed_settings "SMTP=$server_addr" "Interval=0"
  open_console
  # The system menu's 帳號清單 item: the password prompt, then the window lists at once.
  peek syscommand "$ACCOUNT_LIST_MENU_ITEM" >/dev/null
  answer_admin_prompt "$ADMIN_PASSWORD"
  wait_dialog "$ACCOUNT_LIST"
  wait_until "$WAIT_LIMIT" "the six accounts counted" list_count_is '共 6 個帳號'
  server_log_has 'QUSR: 250 (6 listed)' || fail "no listing in the server's log"
  # The focus starts in the filter box; each letter narrows the list.
  type_text 'a'
  wait_until "$WAIT_LIMIT" "four shown after 'a'" list_count_is '顯示 4 個，共 6 個帳號'
  type_text 'l'
  wait_until "$WAIT_LIMIT" "three shown after 'al'" list_count_is '顯示 3 個，共 6 個帳號'
  shot filtered "The account list filled from the server, narrowed to alice, alina and malik by typing 'al'"

  # Tab to the list, the first two rows (alice, alina) with Shift+Down, Delete, one confirmation.
  key Tab Home shift+Down
  selected_two() { [[ $(selected_rows) == '0 1 ' ]]; }
  wait_until "$WAIT_LIMIT" "two rows selected" selected_two
  key Delete
  wait_until "$WAIT_LIMIT" "the confirmation" confirmation_shown
  shot confirm-delete "One confirmation for the two selected accounts (Cancel is its default button)"
  # Cancel is the default: Tab to 確定, then Space presses it.
  key Tab space
  wait_until "$WAIT_LIMIT" "confirmation closed" confirmation_gone
  # Three dialogues one after another, each with the server's password check.
  wait_until $((WAIT_LIMIT * 3)) "listed again after the deletes" list_count_is '顯示 1 個，共 4 個帳號'
  expect_eq "$(server_log | grep -c 'DUSR')" 2 "two delete commands reached the server"
  server_log_has 'DUSR account=alice: 250' || fail "alice was not deleted"
  server_log_has 'DUSR account=alina: 250' || fail "alina was not deleted"
  expect_eq "$(awk '$1 == "account" { print $3 }' "$sdir/data/refserver.db" | tr '\n' ' ')" \
    'bob carol malik zed ' "the server's store holds the other four"
  shot deleted "After the deletes: malik alone is shown, four accounts left"

  # malik's password from the keyboard: Home selects it, Shift+F10 opens the list's menu, P
  # chooses 設定密碼; the edit dialog opens with the name filled in and the focus on OK.
  key Home
  selected_one() { [[ $(selected_rows) == '0 ' ]]; }
  wait_until "$WAIT_LIMIT" "malik selected" selected_one
  key shift+F10
  # The menu is one more window of the console's process on screen.
  list_menu_open() { (($(xdotool search --onlyvisible --classname '^pelorin\.exe$' 2>/dev/null | wc -l) > 2)); }
  wait_until "$WAIT_LIMIT" "the list's context menu" list_menu_open
  shot menu "The list's context menu from Shift+F10: 設定密碼 and 刪除 with their access keys"
  key p
  wait_dialog '修改密碼'
  expect_eq "$(peek text 1019 '修改密碼')" 'malik' "the edit dialog's account name filled in"
  # Its tab order: OK, Cancel, the name, the password, its confirmation.
  key Tab Tab Tab
  type_text 'Harbour-5'
  key Tab
  type_text 'Harbour-5'
  shot set-password "The edit dialog opened from the list for malik, both passwords typed"
  key Return
  wait_until "$WAIT_LIMIT" "dialog closed" dialog_gone '修改密碼'
  wait_until "$WAIT_LIMIT" "EUSR in the server's log" server_log_has 'EUSR account=malik: 250'
  expect_eq "$(server_log | grep -c 'EUSR')" 1 "one set-password command"
  wait_until $((WAIT_LIMIT * 2)) "listed again" list_count_is '顯示 1 個，共 4 個帳號'
  wait_until "$WAIT_LIMIT" "malik still selected" selected_one
  shot password-set "Listed again after the password was set, malik still selected"
  key Escape
  wait_until "$WAIT_LIMIT" "list window closed" dialog_gone "$ACCOUNT_LIST"
}

# Accounts from a CSV file through the import window, reached from the system menu with the
# keyboard: fifty adds at the window's default pace, the progress bar full at the end, each
# row's outcome in the list and the result file, each add once in the server's log; the same
# result file given again sends nothing.
readonly IMPORT_DIALOG='匯入帳號'
readonly IMPORT_ROWS=50
import_progress() { peek progress 1341 "$IMPORT_DIALOG"; }
import_status() { peek text 1342 "$IMPORT_DIALOG"; }

scenario_import_accounts() {
  console_for_server 0
  local csv=$sdir/staff.csv i
  {
    printf '\xef\xbb\xbfaccount,password\r\n'
    for i in $(seq -w 1 "$IMPORT_ROWS"); do printf 'user%s,Garden-%s\r\n' "$i" "$i"; done
  } >"$csv"
  # openbox keeps Alt+Space for its own menu; with Shift it reaches the console, whose system
  # menu opens as for Alt+Space.
  key alt+shift+space
  system_menu_open() { (($(xdotool search --onlyvisible --classname '^pelorin\.exe$' 2>/dev/null | wc -l) > 1)); }
  wait_until "$WAIT_LIMIT" "the system menu" system_menu_open
  shot system-menu "The console's system menu: 伺服器清單, 帳號清單, 匯入帳號 and 關於"
  key i
  wait_dialog "$IMPORT_DIALOG"
  # The focus starts in the account file's field; the result file is suggested beside it.
  type_text "Z:${csv//\//\\}"
  local result=$sdir/staff-result.csv
  result_suggested() { [[ $(peek text 1334 "$IMPORT_DIALOG") == "Z:${result//\//\\}" ]]; }
  wait_until "$WAIT_LIMIT" "the result file suggested" result_suggested
  expect_eq "$(peek text 1338 "$IMPORT_DIALOG")" 10 "the default pace"
  key alt+u
  answer_admin_prompt "$ADMIN_PASSWORD"
  # The server's log is read while the rows go out: a cheap file, where each peek is a Wine
  # process of its own on a loaded machine.
  adds() { server_log | grep -c 'AUSR account=user[0-9]*: 250'; }
  some_added() { (($(adds) >= 5)); }
  wait_until 60 "the first adds in the server's log" some_added
  local pos max
  read -r pos max < <(import_progress)
  ((pos >= 1 && pos < IMPORT_ROWS && max == IMPORT_ROWS)) || fail "the progress bar under way: $pos of $max"
  checked "the progress bar under way ($pos of $max)"
  shot importing "The import under way: the progress bar, each row's outcome and 停止 in place of 關閉"
  # A run that lost its connection (a reply later than the session's deadline on a loaded
  # machine) is given the same result file again, as the user would: it goes on from there.
  import_finished() { [[ $(import_status) == 完成：* ]]; }
  import_ended() { all_added || [[ $(import_status) == 已停止* ]]; }
  all_added() { (($(adds) == IMPORT_ROWS)); }
  local resumes=0
  until all_added; do
    wait_until 600 "every add in the server's log, or a stop" import_ended
    all_added && break
    ((++resumes <= 5)) || fail "the import stopped more than 5 times: $(import_status)"
    e2e_log "the run stopped ($(import_status)); resumed with the same result file"
    key alt+u
    # A reply that came too late to the admin password counts as its refusal: the prompt asks
    # for it again.
    resumed() { dialog_shown "$ADMIN_DIALOG" || [[ $(import_status) != 已停止* ]]; }
    wait_until "$WAIT_LIMIT" "the resumed run" resumed
    dialog_shown "$ADMIN_DIALOG" && answer_admin_prompt "$ADMIN_PASSWORD"
  done
  wait_until "$WAIT_LIMIT" "the import's end" import_finished
  expect_eq "$(import_status)" "完成：$IMPORT_ROWS 列成功，0 列被伺服器拒絕，0 列略過。結果檔：Z:${result//\//\\}" "the import's status"
  expect_eq "$(import_progress)" "$IMPORT_ROWS $IMPORT_ROWS" "the progress bar full"
  shot imported "Fifty accounts added: each row's outcome in the list, the progress bar full"
  local added
  added=$(server_log | grep -c 'AUSR account=user[0-9]*: 250')
  expect_eq "$added" "$IMPORT_ROWS" "adds in the server's log"
  for i in $(seq -w 1 "$IMPORT_ROWS"); do
    [[ $(server_log | grep -c "AUSR account=user$i:") == 1 ]] || fail "user$i was not added exactly once"
  done
  checked "each account added once in the server's log"
  expect_eq "$(head -n 1 "$result" | tr -d '\r')" "row,account,outcome,server_line" "the result file's header"
  expect_eq "$(cut -d, -f2,3 "$result" | grep ',done' | sort -u | wc -l)" "$IMPORT_ROWS" "every row done in the result file"
  ! grep -q 'Garden-' "$result" || fail "a password in the result file"

  # The same result file again: one listing, nothing sent.
  key alt+u
  wait_until "$WAIT_LIMIT" "QUSR after the second run" server_log_has 'QUSR: 250 (50 listed)'
  wait_until "$WAIT_LIMIT" "the second run's end" import_finished
  expect_eq "$(server_log | grep -c 'AUSR')" "$IMPORT_ROWS" "no add sent again"
  shot resumed "The same result file given again: every row done before, nothing sent"
  key Escape
  wait_until "$WAIT_LIMIT" "import window closed" dialog_gone "$IMPORT_DIALOG"
}
