#!/usr/bin/env bash
# Builds Pelorin's per-machine MSI from cmake/Pelorin.wxs with wixl (Debian's msitools).
#   make-msi.sh FILES_DIR VERSION ARCH OUTPUT
# FILES_DIR holds the five files the ZIP holds (`cmake --install` of a release build puts
# them there); VERSION is the product version (major.minor.patch, what decides an upgrade);
# ARCH is x64 or x86. scripts/package.sh makes the shipped ones, the package tests an older
# one to upgrade from.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if (($# != 4)); then
  echo "usage: make-msi.sh FILES_DIR VERSION ARCH OUTPUT" >&2
  exit 2
fi
files=$(realpath "$1")
version=$2
arch=$3
output=$(realpath -m "$4")
if [[ ! $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]]; then
  echo "make-msi: VERSION is major.minor.patch, not $version" >&2
  exit 2
fi
# The lowest version above this one: every Pelorin below it is replaced.
next_version=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1))
case $arch in
  x64 | x86) ;;
  *) echo "make-msi: ARCH is x64 or x86, not $arch" >&2; exit 2 ;;
esac

# wixl 0.101 finds sources only by names relative to where it runs.
cp "$root/src/resources/artwork/app.ico" "$files/Pelorin.ico"
trap 'rm -f "$files/Pelorin.ico" "$output.part"' EXIT
cd "$files"
# Only a finished package at OUTPUT: wixl leaves a half-written file when it fails.
rm -f "$output"
if ! wixl --arch "$arch" -D "Arch=$arch" -D "Version=$version" \
    -D "NextVersion=$next_version" -o "$output.part" \
    "$root/cmake/Pelorin.wxs"; then
  echo "make-msi: wixl failed for $arch" >&2
  exit 1
fi
mv "$output.part" "$output"
