#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the console against the reference
# server. Until the console exists this builds everything and says so.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh || exit 1
for preset in linux-release windows; do
  cmake --preset "$preset" >/dev/null || exit 1
  cmake --build --preset "$preset" || exit 1
done
echo "Everything is built. The console window is not there yet: nothing to start."
