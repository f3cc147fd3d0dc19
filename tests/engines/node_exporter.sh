#!/usr/bin/env bash
# node_exporter's textfile collector serves what `pelorin-admin watch --metrics-file` writes:
# the series with the server's labels and values while the reference server answers and after
# it stopped, and no textfile error on any scrape while several watches rewrite the file many
# times a second.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

need_program prometheus-node-exporter prometheus-node-exporter
need_program curl curl
[[ -x ${PELORIN_ADMIN:-} ]] || fail "no pelorin-admin at '${PELORIN_ADMIN:-}'"

# Watches on one file, each at the smallest interval (1 s), started apart so that together
# they replace the file about this many times a second.
readonly WATCHES=8
readonly START_LIMIT=15
readonly STATE_LIMIT=20
# How long each phase is scraped back to back once the file shows it.
readonly PHASE_SECONDS=4
readonly SCRAPE_LIMIT=5

start_refserver

textfiles=$work/textfile
mkdir -p "$textfiles"
exporter_addr=$(random_loopback)
exporter_port=$(free_port "$exporter_addr") || fail "no free port on $exporter_addr"
start_process exporter prometheus-node-exporter --web.listen-address="$exporter_addr:$exporter_port" \
  --collector.disable-defaults --collector.textfile --collector.textfile.directory="$textfiles"
scrape_file=$work/scrape.txt
exporter_serves() {
  kill -0 "$exporter_pid" 2>/dev/null || fail "node_exporter ended: $(tail -n 3 "$work/exporter.log")"
  curl -sf --max-time "$SCRAPE_LIMIT" -o "$scrape_file" "http://$exporter_addr:$exporter_port/metrics"
}
wait_until "$START_LIMIT" "node_exporter on $exporter_addr:$exporter_port" exporter_serves
log "node_exporter serving on $exporter_addr:$exporter_port"

for w in $(seq "$WATCHES"); do
  start_process "watch$w" env LC_ALL=C.UTF-8 "$PELORIN_ADMIN" -H "$server_addr" -p "$server_port" \
    -i 1 --metrics-file "$textfiles/pelorin.prom" watch
  sleep "$(awk -v n="$WATCHES" 'BEGIN { print 1 / n }')"
done

# phase up|down: scrapes node_exporter back to back until the series show the server in that
# state, then for PHASE_SECONDS more, every scrape showing it and no textfile error on any.
phase() {
  local before rewritten
  before=$(rewrites)
  python3 "$(dirname "$0")/scrape_metrics.py" "http://$exporter_addr:$exporter_port/metrics" \
    "$server_addr" "$server_port" "$1" "$STATE_LIMIT" "$PHASE_SECONDS" ||
    fail "the scrapes with the server $1 (above)"
  rewritten=$(($(rewrites) - before))
  log "the watches replaced the file $rewritten times meanwhile"
  # Half of what the watches would write at full pace: the file did change under the scrapes.
  ((rewritten >= WATCHES * PHASE_SECONDS / 2)) ||
    fail "the watches replaced the file only $rewritten times in that phase"
}
# The watches' probes so far: each probe's line is followed by a replacement of its file
# (probes that end within a second of the last write share the next one).
rewrites() { cat "$work"/watch*.log | grep -c '^\['; }

phase up
stop_refserver
phase down
log "passed"
