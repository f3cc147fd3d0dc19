#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer) and runs every fuzz target for SECONDS each, from
# the seed corpora in fuzz/corpus (new inputs go to build/fuzz/corpus, findings to
# build/fuzz/findings). Ends with "fuzz: N targets, N runs, N findings".
set -uo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: scripts/fuzz.sh SECONDS" >&2
  exit 64
fi
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --fuzz >/dev/null || exit 1
# shellcheck source=compiler-cache.sh
. scripts/compiler-cache.sh
pelorin_compiler_cache "$root"
cmake --preset fuzz >build-fuzz-configure.log 2>&1 || { cat build-fuzz-configure.log; exit 1; }
rm -f build-fuzz-configure.log
rm -rf build/fuzz/findings
cmake --build --preset fuzz -j2 || exit 1

out=build/fuzz
targets=0
runs=0
findings=0
for target in fuzz_base64 fuzz_session fuzz_pane_routing fuzz_refserver_lines; do
  binary=$(find "$out" -name "$target" -type f -perm -u+x | head -n 1)
  [[ -n $binary ]] || { echo "fuzz: $target was not built" >&2; exit 1; }
  corpus=$out/corpus/$target
  found=$out/findings/$target
  mkdir -p "$corpus" "$found"
  log=$out/$target.log
  # Seeds first, then what earlier runs kept.
  "$binary" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=2 -artifact_prefix="$found/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  done_runs=$(grep -Eo '^(#[0-9]+|Done [0-9]+ runs)' "$log" | grep -Eo '[0-9]+' | tail -n 1)
  new_findings=$(find "$found" -type f | wc -l)
  targets=$((targets + 1))
  runs=$((runs + ${done_runs:-0}))
  findings=$((findings + new_findings))
  echo "fuzz: $target: ${done_runs:-0} runs, exit $status, $new_findings findings ($log)"
done
echo "fuzz: $targets targets, $runs runs, $findings findings"
((findings == 0))
