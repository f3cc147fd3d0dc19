#!/usr/bin/env bash
# pelorin-admin probe beside check_smtp in five situations (up, refused, timed out, refused
# greeting, slow), against scripted servers on 127.0.0.1: bash bench/cli/side_by_side.sh
# [PELORIN_ADMIN]. Needs monitoring-plugins-standard (scripts/install-deps.sh installs it).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
admin=${1:-$here/../../build/linux-release/tools/admin/pelorin-admin}
check=/usr/lib/nagios/plugins/check_smtp
free_port() {
  python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1]);s.close()'
}
up=$(free_port) silent=$(free_port) refusing=$(free_port) slow=$(free_port) closed=$(free_port)
python3 "$here/side_servers.py" "$up" "$silent" "$refusing" "$slow" &
servers=$!
trap 'kill $servers 2>/dev/null' EXIT
sleep 0.5
# timed LABEL COMMAND...: one line with the command's exit status, wall time and output.
timed() {
  local label=$1 t0 t1 out rc
  shift
  t0=$(date +%s.%N)
  out=$("$@")
  rc=$?
  t1=$(date +%s.%N)
  printf '%-20s [exit %d, %.2f s]: %s\n' "$label" "$rc" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$out"
}
run() {
  echo "== $1 (127.0.0.1:$2)"
  timed "pelorin-admin probe" env LANG=C "$admin" -H 127.0.0.1 -p "$2" -w 1 -c 5 -t 2 probe
  timed "check_smtp" "$check" -H 127.0.0.1 -p "$2" -w 1 -c 5 -t 2
}
run "up" "$up"
run "refused" "$closed"
run "timed out" "$silent"
run "refused greeting" "$refusing"
run "slow" "$slow"
