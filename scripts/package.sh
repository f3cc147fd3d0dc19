#!/usr/bin/env bash
# Builds the release presets and packs them with CPack into dist/: for x86_64 and i686 a
# portable ZIP and a per-user installer, then SHA256SUMS. Prints each file with its size.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
dist=$root/dist

bash scripts/install-deps.sh || exit 1
# shellcheck source=compiler-cache.sh
. scripts/compiler-cache.sh
pelorin_compiler_cache "$root"

# Only packages of this run in dist/.
rm -rf "$dist"
for preset in windows-release win32-release; do
  echo "=== package: $preset"
  cmake --preset "$preset" >/dev/null || exit 1
  # The release presets build only what the packages hold: no tests, no benchmarks.
  cmake --build --preset "$preset" || exit 1
  cpack --preset "$preset" || exit 1
done
rm -rf "$dist/_CPack_Packages"

cd "$dist" || exit 1
sha256sum -- *.zip *.exe >SHA256SUMS || exit 1
echo "=== packages in $dist"
for file in *; do
  printf '%10d  %s\n' "$(stat -c %s -- "$file")" "$file"
done
