#!/usr/bin/env bash
# Nagios 4 runs the README's check_pelorin command and service against the reference server,
# and its own status file shows the service OK, CRITICAL once the server is stopped, and OK
# again once it is back, each time with the plugin's output and performance data intact.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

need_program nagios4 nagios4-core
[[ -x ${PELORIN_ADMIN:-} ]] || fail "no pelorin-admin at '${PELORIN_ADMIN:-}'"

# Checks every second: interval_length=1 makes the intervals below seconds.
readonly STATE_LIMIT=30
readonly SERVICE='Tarvose administration'
# The plugin's performance data: the round trip with the README's thresholds (1 and 5), then
# the times to the connection and to the greeting.
readonly PERFDATA_FORM='^time=[0-9]+\.[0-9]{6}s;1;5;0 connect=[0-9]+\.[0-9]{6}s;;;0 greeting=[0-9]+\.[0-9]{6}s;;;0$'

start_refserver

# The README's definitions as they are, but for the port: the test's server is not on 25.
snippet=$(readme_block nagios)
definitions=${snippet//check_pelorin!25!/check_pelorin!$server_port!}
[[ $definitions != "$snippet" ]] || fail "the README's service no longer reads check_pelorin!25!…"

mkdir -p "$work/nagios/results"
n=$work/nagios
printf '$USER1$=%s\n' "$(dirname "$PELORIN_ADMIN")" >"$n/resource.cfg"
# Everything Nagios writes stays in the temp folder; it runs as the test's user, checks and
# writes its status every second and keeps no state between runs.
cat >"$n/nagios.cfg" <<EOF
log_file=$n/nagios.log
cfg_file=$n/objects.cfg
cfg_file=$n/pelorin.cfg
resource_file=$n/resource.cfg
status_file=$n/status.dat
status_update_interval=1
object_cache_file=$n/objects.cache
precached_object_file=$n/objects.precache
temp_file=$n/nagios.tmp
temp_path=$n
lock_file=$n/nagios.lock
check_result_path=$n/results
check_result_reaper_frequency=1
query_socket=$n/nagios.qh
command_file=$n/nagios.cmd
check_external_commands=0
retain_state_information=0
state_retention_file=$n/retention.dat
nagios_user=$(id -un)
nagios_group=$(id -gn)
interval_length=1
max_service_check_spread=1
max_host_check_spread=1
service_inter_check_delay_method=n
host_inter_check_delay_method=n
enable_notifications=0
enable_flap_detection=0
use_syslog=0
log_rotation_method=n
EOF
# The host the README's service names, a generic-service template that checks every second
# and counts one failure as a hard state, and the contact and period Nagios insists on.
cat >"$n/objects.cfg" <<EOF
define timeperiod {
    timeperiod_name         always
    alias                   always
    monday                  00:00-24:00
    tuesday                 00:00-24:00
    wednesday               00:00-24:00
    thursday                00:00-24:00
    friday                  00:00-24:00
    saturday                00:00-24:00
    sunday                  00:00-24:00
}
define command {
    command_name            notify_nobody
    command_line            /bin/true
}
define contact {
    contact_name                    nobody
    host_notifications_enabled      0
    service_notifications_enabled   0
    host_notification_period        always
    service_notification_period     always
    host_notification_options       n
    service_notification_options    n
    host_notification_commands      notify_nobody
    service_notification_commands   notify_nobody
}
define host {
    host_name               mail
    address                 $server_addr
    max_check_attempts      1
    check_period            always
    notification_period     always
    contacts                nobody
}
define service {
    name                    generic-service
    register                0
    max_check_attempts      1
    check_interval          1
    retry_interval          1
    check_period            always
    notification_period     always
    contacts                nobody
}
EOF
printf '%s\n' "$definitions" >"$n/pelorin.cfg"

nagios4 -v "$n/nagios.cfg" >"$n/verify.log" 2>&1 || fail "nagios4 -v refused the configuration: $(grep -E 'Error|Warning' "$n/verify.log")"
start_process nagios env LC_ALL=C.UTF-8 nagios4 "$n/nagios.cfg"

# service_field FIELD: the field of the service's block in the status file as last read.
service_field() {
  awk -v service="$SERVICE" -v field="$1" '
    /^servicestatus \{/ { inside = 1; mine = 0; delete values; next }
    inside && /^\t\}/ { if (mine) print values[field]; inside = 0; next }
    inside {
      line = $0; sub(/^\t/, "", line); eq = index(line, "=")
      key = substr(line, 1, eq - 1); values[key] = substr(line, eq + 1)
      if (key == "service_description" && values[key] == service) mine = 1
    }' "$n/status.read" 2>/dev/null
}

# wait_state STATE NAME: waits for a check after the last one seen that gives STATE (0 OK,
# 2 CRITICAL), then logs what the status file holds.
last_seen=0
state_is() {
  kill -0 "$nagios_pid" 2>/dev/null || fail "nagios4 ended: $(tail -n 3 "$n/nagios.log" "$work/nagios.log")"
  local checked
  # Nagios replaces the file whole; one copy is read for all the fields.
  cp "$n/status.dat" "$n/status.read" 2>/dev/null || return 1
  checked=$(service_field last_check)
  [[ $(service_field has_been_checked) == 1 && ${checked:-0} -gt $last_seen &&
    $(service_field current_state) == "$1" ]]
}
wait_state() {
  wait_until "$STATE_LIMIT" "$2 in Nagios's status file" state_is "$1"
  last_seen=$(service_field last_check)
  output=$(service_field plugin_output)
  perfdata=$(service_field performance_data)
  log "Nagios: $2 (current_state=$(service_field current_state) state_type=$(service_field state_type)) plugin_output=$output | performance_data=$perfdata"
}

wait_state 0 OK
[[ $output == 'SMTP OK - 220 greeting, '* ]] || fail "OK's plugin output: '$output'"
[[ $perfdata =~ $PERFDATA_FORM ]] || fail "OK's performance data is not the plugin's: '$perfdata'"

stop_refserver
last_seen=$(date +%s)
wait_state 2 CRITICAL
[[ $output == "SMTP CRITICAL - connection refused ($server_addr:$server_port)" ]] ||
  fail "CRITICAL's plugin output: '$output'"

start_refserver
last_seen=$(date +%s)
wait_state 0 OK
[[ $perfdata =~ $PERFDATA_FORM ]] || fail "OK's performance data after the restart: '$perfdata'"

# Nagios's own log: the two changes, each a hard state at the first failure or recovery.
alerts=$(grep -F "SERVICE ALERT: mail;$SERVICE;" "$n/nagios.log" | cut -d';' -f3-4 | paste -sd' ')
log "Nagios's log of the service's states: $alerts"
[[ $alerts == 'CRITICAL;HARD OK;HARD' ]] || fail "Nagios logged '$alerts', expected 'CRITICAL;HARD OK;HARD'"
log "passed"
