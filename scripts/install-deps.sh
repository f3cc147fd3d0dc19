#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, and nothing that is already there.
# Safe to run again. Never installs wine32: 32-bit Linux programs cannot run on these machines.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config googletest ccache
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 xvfb xauth xdotool xclip x11-utils imagemagick openbox
  fonts-wqy-microhei fonts-wine locales
  libcrypt-dev
  fp-utils
  nsis mandoc
  wixl
  tango-icon-theme librsvg2-bin
  monitoring-plugins-standard
  procps iproute2 python3
)

# Fuzzing (scripts/fuzz.sh) needs clang and its libFuzzer runtime; nothing else does.
if [[ ${1:-} == --fuzz ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "install-deps: everything is installed"
fi

# Wine falls back to code page 1252 without the glibc locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_TW\.utf8$'; then
  echo "install-deps: generating zh_TW.UTF-8"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i zh_TW -f UTF-8 zh_TW.UTF-8
fi

if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q 'install ok installed'; then
  echo "install-deps: wine32 is installed and breaks the wine launcher here; remove it (apt-get remove wine32)" >&2
  exit 1
fi
