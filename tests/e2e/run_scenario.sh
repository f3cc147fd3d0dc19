#!/usr/bin/env bash
# One e2e scenario: run_scenario.sh NAME (the scenarios are in scenarios.sh). Exit 0 when it
# passed; its pictures go to $PELORIN_GALLERY, its logs to $PELORIN_E2E_WORK/NAME.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/wine-env.sh
. "$here/../../scripts/wine-env.sh"
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=scenarios.sh
. "$here/scenarios.sh"

scenario=${1:-}
if ! declare -F "scenario_$scenario" >/dev/null; then
  echo "usage: run_scenario.sh NAME; scenarios: $(declare -F | awk '/scenario_/ {sub("scenario_", "", $3); print $3}' | tr '\n' ' ')" >&2
  exit 2
fi
for variable in PELORIN_EXE PELORIN_PEEK PELORIN_REFSERVER PELORIN_E2E_WORK PELORIN_GALLERY PELORIN_TEMPLATE_PREFIX; do
  [[ -n ${!variable:-} ]] || { echo "run_scenario.sh: $variable is not set (run it through ctest)" >&2; exit 2; }
done
# The scenario brings its own display and prefix; nothing of the caller's Wine is used.
unset DISPLAY WINEPREFIX
trap teardown EXIT
setup
"scenario_$scenario"
