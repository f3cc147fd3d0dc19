# shellcheck shell=bash
# Shared by the engines tests: a private temp folder, loopback addresses and free ports, the
# reference server, bounded waits, the README's configuration snippets, and the end of every
# process a test started.
#
# Environment (set by CTest): PELORIN_ADMIN, PELORIN_REFSERVER, PELORIN_README.

set -uo pipefail
# Nagios, Icinga 2 and the Zabbix agent install to sbin, which a user's PATH may leave out.
PATH=$PATH:/usr/sbin:/sbin

test_name=$(basename "$0" .sh)
log() { printf '[%s %s] %s\n' "$(date +%T.%3N)" "$test_name" "$*"; }
fail() {
  log "FAIL: $*"
  exit 1
}

# The processes a test started, each the leader of its own process group (an engine's workers
# and the checks it runs are in that group too), ended on any exit; the temp folder goes with
# them unless the test failed (then its files stay for a look and the log names the folder).
started_pids=()
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-engines.XXXXXX") || fail "no temp folder"
chmod 755 "$work"
cleanup() {
  local status=$? pid
  for pid in "${started_pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  for pid in "${started_pids[@]}"; do
    # A group that ignores SIGTERM for 5 s gets SIGKILL.
    for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if ((status == 0)); then rm -rf "$work"; else log "files kept in $work"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# start_process NAME COMMAND...: runs COMMAND in the background in a process group of its own,
# output in $work/NAME.log, and keeps its id in the variable NAME_pid for stop_process.
start_process() {
  local name=$1
  shift
  setsid "$@" </dev/null >>"$work/$name.log" 2>&1 &
  started_pids+=("$!")
  printf -v "${name}_pid" '%s' "$!"
}

# stop_process NAME: SIGTERM to the process group start_process started under NAME, and waits
# for its leader.
stop_process() {
  local var="${1}_pid"
  local pid=${!var:-}
  [[ -n $pid ]] || return 0
  kill -TERM -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  printf -v "$var" '%s' ''
}

need_program() {  # need_program PATH-OR-NAME PACKAGE
  command -v "$1" >/dev/null 2>&1 ||
    fail "$1 is missing: scripts/install-deps.sh should have installed it (package $2)"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_until SECONDS WHAT COMMAND...: polls COMMAND every 0.2 s until it succeeds; fails the
# test, naming the bound, when SECONDS pass first.
wait_until() {
  local limit=$1 what=$2
  shift 2
  local deadline=$(($(now_ms) + limit * 1000))
  until "$@"; do
    (($(now_ms) < deadline)) || fail "no $what within the $limit s bound"
    sleep 0.2
  done
}

# A loopback address of the test's own, so that ports left in use by anyone else do not matter.
random_loopback() { echo "127.$((RANDOM % 100 + 100)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"; }

# free_port ADDRESS: a TCP port that nothing listens on at ADDRESS right now.
free_port() {
  python3 -c 'import socket, sys
s = socket.socket()
s.bind((sys.argv[1], 0))
print(s.getsockname()[1])' "$1"
}

# --- the reference server ------------------------------------------------------------------
# start_refserver: on $server_addr:$server_port, both picked on the first start and kept for
# the next ones (a monitoring system keeps asking the same place).
start_refserver() {
  [[ -x ${PELORIN_REFSERVER:-} ]] || fail "no reference server at '${PELORIN_REFSERVER:-}' (build the linux preset)"
  if [[ ! -f $work/admin-password ]]; then
    (umask 077 && printf '%s\n' 'engines-admin-password' >"$work/admin-password")
  fi
  server_addr=${server_addr:-$(random_loopback)}
  server_port=${server_port:-0}
  : >"$work/refserver.log"
  start_process refserver "$PELORIN_REFSERVER" --listen "$server_addr:$server_port" \
    --data "$work/refserver-data" --admin-password-file "$work/admin-password"
  wait_until 10 "reference server listening on $server_addr" refserver_listening
  server_port=$(grep -oE "listening on $server_addr:[0-9]+" "$work/refserver.log" | tail -n 1 | cut -d: -f2)
  log "reference server listening on $server_addr:$server_port"
}
refserver_listening() {
  kill -0 "$refserver_pid" 2>/dev/null ||
    fail "the reference server ended: $(tail -n 2 "$work/refserver.log")"
  grep -q "listening on $server_addr:" "$work/refserver.log"
}
stop_refserver() {
  stop_process refserver
  log "reference server stopped"
}

# --- the README ----------------------------------------------------------------------------
# readme_block NAME: the fenced block that follows the line "<!-- engines:NAME -->" in the
# README, without its fences: the snippet that the README gives and the test runs.
readme_block() {
  local block
  block=$(awk -v marker="<!-- engines:$1 -->" '
    $0 == marker { found = 1; next }
    found && !inside && /^```/ { inside = 1; next }
    inside && /^```/ { exit }
    inside { print }' "$PELORIN_README")
  [[ -n $block ]] || fail "the README has no fenced block after <!-- engines:$1 -->"
  printf '%s\n' "$block"
}

# start_silent_server: on $silent_addr:$silent_port, a server that accepts connections and
# never says a word, as a hung server does.
start_silent_server() {
  silent_addr=$(random_loopback)
  start_process silent python3 -c 'import socket, sys, time
listener = socket.socket()
listener.bind((sys.argv[1], 0))
listener.listen()
print("listening on", listener.getsockname()[1], flush=True)
held = []
while True:
    held.append(listener.accept())' "$silent_addr"
  wait_until 10 "silent server listening on $silent_addr" grep -q 'listening on' "$work/silent.log"
  silent_port=$(awk '/listening on/ { print $3 }' "$work/silent.log")
}
