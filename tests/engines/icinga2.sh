#!/usr/bin/env bash
# Icinga 2 validates the README's CheckCommand with a host and a service that use it
# (`icinga2 daemon -C`), then runs it against the reference server: OK with the plugin's
# performance data and the service's own warning threshold, CRITICAL once the server is
# stopped. All in a temp folder of its own: nothing of the system's configuration, state or
# cache is read or written.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

need_program icinga2 icinga2-bin
[[ -x ${PELORIN_ADMIN:-} ]] || fail "no pelorin-admin at '${PELORIN_ADMIN:-}'"

readonly VALIDATE_LIMIT=60
readonly STATE_LIMIT=30
i=$work/icinga2
mkdir -p "$i"/{cache,data,log,spool/tmp,spool/perfdata,run/icinga2,zones.d}
# Every path in the temp folder, and the test's own user.
paths=(-D CacheDir="$i/cache" -D DataDir="$i/data" -D LogDir="$i/log" -D SpoolDir="$i/spool"
  -D InitRunDir="$i/run" -D ZonesDir="$i/zones.d" -D RunAsUser="$(id -un)" -D RunAsGroup="$(id -gn)")

# validate CONFIG: icinga2 daemon -C on CONFIG; its output in $i/validate.log.
validate() {
  timeout "$VALIDATE_LIMIT" icinga2 daemon -C -c "$1" "${paths[@]}" >"$i/validate.log" 2>&1
  local status=$?
  ((status != 124)) || fail "icinga2 daemon -C took longer than the $VALIDATE_LIMIT s bound"
  return "$status"
}

start_refserver

# PluginDir is the system's constant (constants.conf), which the test does not read. The host
# is not checked itself; the service is, every second.
cat >"$i/objects.conf" <<EOF
const PluginDir = "$(dirname "$PELORIN_ADMIN")"

object Host "mail" {
    address = "$server_addr"
    check_command = "pelorin"
    enable_active_checks = false
}

object Service "Tarvose administration" {
    host_name = "mail"
    check_command = "pelorin"
    vars.pelorin_port = $server_port
    vars.pelorin_warning = 0.5
    check_interval = 1s
    retry_interval = 1s
    max_check_attempts = 1
}
EOF
readme_block icinga2 >"$i/pelorin.conf"
printf 'include "objects.conf"\ninclude "pelorin.conf"\n' >"$i/icinga2.conf"

validate "$i/icinga2.conf" || fail "Icinga 2 refused the README's CheckCommand:
$(grep -vE '/(information|notice)/' "$i/validate.log")"
grep -q 'Finished validating the configuration' "$i/validate.log" ||
  fail "icinga2 daemon -C ended well but did not say it validated: $(tail -n 3 "$i/validate.log")"
log "Icinga 2: $(grep -E 'Instantiated [0-9]+ (CheckCommand|Service|Host)' "$i/validate.log" |
  sed -E 's/.*Instantiated/Instantiated/' | paste -sd',' -)"
[[ -s $i/cache/icinga2.vars ]] || fail "Icinga 2 wrote no icinga2.vars in the test's cache folder: are the paths still its own?"

# The same host and service without the README's command: validation has to fail, or the
# pass above would prove nothing.
printf 'include "objects.conf"\n' >"$i/without-command.conf"
if validate "$i/without-command.conf"; then
  fail "Icinga 2 accepted a service whose CheckCommand does not exist"
fi
grep -q "Object 'pelorin' of type 'CheckCommand' does not exist" "$i/validate.log" ||
  fail "Icinga 2 refused the configuration without the command for another reason: $(grep -E 'critical|Error' "$i/validate.log" | head -n 3)"
log "Icinga 2 without the README's command: $(grep -oE "Object 'pelorin' of type 'CheckCommand' does not exist" "$i/validate.log" | head -n 1)"

# Running: the checker, and each check's state, output and performance data as Icinga 2 has
# them, in files that the perfdata writer moves to spool/perfdata every second.
cat >"$i/run.conf" <<'EOF'
include "objects.conf"
include "pelorin.conf"
object CheckerComponent "checker" { }
object PerfdataWriter "results" {
    rotation_interval = 1s
    service_format_template = "$service.state$\t$service.output$\t$service.perfdata$"
    host_format_template = ""
}
EOF
start_process icinga2 icinga2 daemon -c "$i/run.conf" "${paths[@]}"
# check_line PATTERN: a check result that matches PATTERN (an extended regular expression).
check_line() {
  kill -0 "$icinga2_pid" 2>/dev/null || fail "icinga2 daemon ended: $(grep -E 'critical|Error' "$work/icinga2.log" | tail -n 3)"
  cat "$i"/spool/perfdata/service-perfdata.* 2>/dev/null | grep -m 1 -E "$1"
}
has_line() { check_line "$1" >/dev/null; }
wait_result() {  # wait_result STATE PATTERN
  wait_until "$STATE_LIMIT" "$1 check result from Icinga 2" has_line "$2"
  log "Icinga 2: $1: $(check_line "$2" | tr '\t' '|')"
}

# The service's warning threshold (0.5), the command's critical default (5); Icinga 2 keeps the
# space before the "|" in the output and writes the thresholds back with six decimals.
tab=$'\t'
wait_result OK "^OK${tab}SMTP OK - 220 greeting, [0-9.]+ s ?${tab}time=[0-9.]+s;0\.5(00000)?;5(\.000000)?;0 connect=[0-9.]+s;;;0 greeting=[0-9.]+s;;;0\$"
stop_refserver
wait_result CRITICAL "^CRITICAL${tab}SMTP CRITICAL - connection refused \\($server_addr:$server_port\\) ?${tab}\$"
log "passed"
