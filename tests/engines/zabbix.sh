#!/usr/bin/env bash
# The Zabbix agent tests the README's UserParameter (`zabbix_agentd -t`): the item's value is
# pelorin-admin's exit code, 0 for a server that answers, 2 for one that is stopped and 2 for
# one that never answers, within the agent's own time limit.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

need_program zabbix_agentd zabbix-agent
[[ -x ${PELORIN_ADMIN:-} ]] || fail "no pelorin-admin at '${PELORIN_ADMIN:-}'"

# The agent's default for an item, written out: the README's probe limit has to stay under it.
readonly AGENT_TIMEOUT=3
readonly TEST_LIMIT=30

# The README's line, with the program where the build left it.
snippet=$(readme_block zabbix)
parameter=${snippet//\/usr\/local\/bin\/pelorin-admin/$PELORIN_ADMIN}
[[ $parameter != "$snippet" ]] || fail "the README's UserParameter no longer runs /usr/local/bin/pelorin-admin"

# Root may run the agent (in the test only); its log goes to the console.
z=$work/zabbix
mkdir -p "$z"
cat >"$z/zabbix_agentd.conf" <<CONF
LogType=console
PidFile=$z/zabbix_agentd.pid
AllowRoot=1
Timeout=$AGENT_TIMEOUT
$parameter
CONF

# check_item HOST PORT WHAT EXPECTED: the agent gives EXPECTED for pelorin.probe[HOST,PORT],
# whose server is WHAT.
check_item() {
  local key="pelorin.probe[$1,$2]" answer value
  answer=$(timeout "$TEST_LIMIT" zabbix_agentd -c "$z/zabbix_agentd.conf" -t "$key" 2>&1)
  (($? != 124)) || fail "zabbix_agentd -t took longer than the $TEST_LIMIT s bound"
  log "Zabbix, $3 server: $(head -n 1 <<<"$answer")"
  value=$(sed -nE 's/^pelorin\.probe\[[^]]*\] +\[t\|([0-9]+)\]$/\1/p' <<<"$answer" | head -n 1)
  [[ $value == "$4" ]] || fail "$key for a $3 server gave '${value:-no value}', expected $4: $answer"
}

start_refserver
start_silent_server
check_item "$server_addr" "$server_port" running 0
check_item "$silent_addr" "$silent_port" silent 2
stop_refserver
check_item "$server_addr" "$server_port" stopped 2
log "passed"
