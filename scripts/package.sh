#!/usr/bin/env bash
# Builds the release presets and packs them into dist/: for x86_64 and i686 a portable ZIP
# and a per-user installer (CPack), a per-machine MSI (scripts/make-msi.sh), then SHA256SUMS.
# Prints each file with its size.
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
  # The release presets build only what the packages hold: no tests, no benchmarks. One build
  # at a time in a build folder: the test command may have one running there already.
  mkdir -p "$root/build"
  flock "$root/build/.$preset.lock" \
    bash -c 'cmake --preset "$1" >/dev/null && cmake --build --preset "$1"' _ "$preset" || exit 1
  cpack --preset "$preset" || exit 1

  # The MSI holds what the ZIP holds: the release build's install step lays it out.
  build=$root/build/$preset
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  case $preset in
    windows-release) arch=x86_64 msi_arch=x64 ;;
    *) arch=i686 msi_arch=x86 ;;
  esac
  stage=$build/msi-files
  rm -rf "$stage"
  cmake --install "$build" --prefix "$stage" >/dev/null || exit 1
  bash scripts/make-msi.sh "$stage" "$version" "$msi_arch" "$dist/Pelorin-$version-$arch.msi" ||
    exit 1
  echo "MSI: $dist/Pelorin-$version-$arch.msi generated."
done
rm -rf "$dist/_CPack_Packages"

cd "$dist" || exit 1
sha256sum -- *.zip *.exe *.msi >SHA256SUMS || exit 1
echo "=== packages in $dist"
for file in *; do
  printf '%10d  %s\n' "$(stat -c %s -- "$file")" "$file"
done
