#!/usr/bin/env bash
# The account list benchmark: a reference server seeded with COUNT accounts (default 100000) on
# a free loopback port, and account_list_bench.exe under Wine listing them in the console's
# account list window. Prints the bench's figures.
#   bash bench/accounts/run_account_list_bench.sh [COUNT]
# Needs build/linux/tools/refserver/pelorin-refserver (or PELORIN_REFSERVER) and
# build/windows/bench/accounts/account_list_bench.exe.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
count=${1:-100000}
[[ $count =~ ^[0-9]+$ ]] || { echo "COUNT must be a whole number" >&2; exit 2; }
refserver=${PELORIN_REFSERVER:-$root/build/linux/tools/refserver/pelorin-refserver}
bench=$root/build/windows/bench/accounts/account_list_bench.exe
[[ -x $refserver ]] || { echo "no reference server at $refserver (build the linux preset's pelorin-refserver)" >&2; exit 2; }
[[ -f $bench ]] || { echo "no $bench (build the windows preset's account_list_bench)" >&2; exit 2; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
password=Bench-$RANDOM$RANDOM
(umask 077 && printf '%s\n' "$password" >"$work/admin-password")

# start_server: on 127.0.0.1 with a free port; sets server_pid and port.
start_server() {
  : >"$work/server.err"
  # The console sends nothing while it takes in the listing; under Wine on a loaded machine that
  # may take longer than the server's usual minute of patience.
  "$refserver" --listen 127.0.0.1:0 --data "$work/data" --admin-password-file "$work/admin-password" \
    --idle-timeout 3600 </dev/null >/dev/null 2>"$work/server.err" &
  server_pid=$!
  local tries
  for tries in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.err" | head -n 1)
    [[ -n $port ]] && return 0
    sleep 0.1
  done
  echo "the reference server did not start: $(cat "$work/server.err")" >&2
  exit 1
}

# The store is made by the server with the admin password; the accounts are then written into
# it with that password's hash, which is what makes seeding a hundred thousand take a second
# rather than a hundred thousand password hashes.
start_server
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
hash=$(awk '$1 == "admin" { print $2 }' "$work/data/refserver.db")
awk -v n="$count" -v hash="$hash" 'BEGIN {
  split("anna bert cora dirk emil fang gina hugo ines jun kai lena mika nils olga pia", first, " ")
  for (i = 0; i < n; i++) printf "account %s %s.%06d\n", hash, first[i % 16 + 1], i
}' | LC_ALL=C sort -k3 >>"$work/data/refserver.db"
start_server
echo "server: 127.0.0.1:$port with $count accounts" >&2

nice -n 19 bash "$root/scripts/wine-run.sh" "$root/build/windows/wine" "$bench" 127.0.0.1 "$port" "$password"
