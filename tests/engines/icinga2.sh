#!/usr/bin/env bash
# Icinga 2 validates the README's CheckCommand with a host and a service that use it
# (`icinga2 daemon -C`), in a temp folder of its own: nothing of the system's configuration,
# state or cache is read or written.
. "$(dirname "$0")/lib.sh"

need_program icinga2 icinga2-bin
[[ -x ${PELORIN_ADMIN:-} ]] || fail "no pelorin-admin at '${PELORIN_ADMIN:-}'"

readonly VALIDATE_LIMIT=60
i=$work/icinga2
mkdir -p "$i"/{cache,data,log,spool,run,zones.d}

# validate CONFIG: icinga2 daemon -C on CONFIG with every path in the temp folder and the test's
# own user; its output in $i/validate.log.
validate() {
  timeout "$VALIDATE_LIMIT" icinga2 daemon -C -c "$1" \
    -D CacheDir="$i/cache" -D DataDir="$i/data" -D LogDir="$i/log" -D SpoolDir="$i/spool" \
    -D InitRunDir="$i/run" -D ZonesDir="$i/zones.d" \
    -D RunAsUser="$(id -un)" -D RunAsGroup="$(id -gn)" >"$i/validate.log" 2>&1
  local status=$?
  ((status != 124)) || fail "icinga2 daemon -C took longer than the $VALIDATE_LIMIT s bound"
  return "$status"
}

# PluginDir is the system's constant (constants.conf), which the test does not read.
cat >"$i/objects.conf" <<EOF
const PluginDir = "$(dirname "$PELORIN_ADMIN")"

object Host "mail" {
    address = "$(random_loopback)"
    check_command = "pelorin"
}

object Service "Tarvose administration" {
    host_name = "mail"
    check_command = "pelorin"
    vars.pelorin_port = 2525
    vars.pelorin_warning = 0.5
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
log "passed"
