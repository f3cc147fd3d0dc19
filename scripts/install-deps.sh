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
  procps iproute2 python3 curl
  nagios4-core icinga2-bin icinga2-common prometheus-node-exporter zabbix-agent
)

# The monitoring engines that the engines tests start on loopback themselves; none of them may
# run as a system service. These are their daemons' program names.
engine_daemons=(nagios4 icinga2 prometheus-node-exporter zabbix_agentd)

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

running_engines() {
  local d
  # By the command line: a process name is cut at 15 characters.
  for d in "${engine_daemons[@]}"; do pgrep -f "^([^ ]*/)?$d( |\$)" >/dev/null && echo "$d"; done
  return 0
}

# While a package installs, a policy-rc.d that answers 101 keeps its service from starting.
# One that was there before (a container's own) is put back afterwards.
policy=/usr/sbin/policy-rc.d
policy_kept=$policy.pelorin-install-deps
deny_service_starts() {
  "${sudo_cmd[@]}" sh -c "if [ -e $policy ] && [ ! -e $policy_kept ]; then mv $policy $policy_kept; fi
    printf '#!/bin/sh\\nexit 101\\n' >$policy && chmod 755 $policy"
}
allow_service_starts() {
  "${sudo_cmd[@]}" sh -c "rm -f $policy; if [ -e $policy_kept ]; then mv $policy_kept $policy; fi"
}

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  engines_before=$(running_engines)
  deny_service_starts
  trap allow_service_starts EXIT
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  allow_service_starts
  trap - EXIT
  for d in $(running_engines); do
    if ! grep -qx "$d" <<<"$engines_before"; then
      echo "install-deps: $d was started by its package's installation; the engines tests start their own on loopback: stop it and disable its service" >&2
      exit 1
    fi
  done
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
