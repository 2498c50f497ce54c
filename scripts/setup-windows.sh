#!/usr/bin/env bash
# Installs what the Windows stage needs besides setup.sh's packages: the mingw-w64 cross compiler, Wine and
# Xvfb; `setup-windows.sh compiler` only the cross compiler (enough to build the zip). Idempotent: touches apt
# only when something is missing.
set -euo pipefail

# Never the meta package g++-mingw-w64-x86-64: it adds the win32 thread model (no std::thread or std::mutex) and
# makes it the default. wine provides /usr/bin/wine, wineboot and wineserver; wine64 the 64-bit loader.
packages=(g++-mingw-w64-x86-64-posix)
[[ ${1:-} == compiler ]] || packages+=(wine wine64 xvfb icoutils)  # icoutils: wrestool reads the DLL's resources
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "windows: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  timeout 300 $sudo apt-get update -qq
  # --no-upgrade: never move the Mesa already on the machine as a side effect.
  timeout 600 $sudo apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}"
fi
