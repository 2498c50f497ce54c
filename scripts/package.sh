#!/usr/bin/env bash
# package.sh [linux] [windows]: builds the release packages into dist/ (both kinds when none is named).
#   linux:   build/ (the normal build)           -> morvanith_<version>_amd64.deb, Morvanith-<version>-linux-x86_64.tar.gz
#   windows: build-windows/ (mingw-w64 cross build) -> Morvanith-<version>-win64.zip, with the looks of build/
# Each is `cmake --build DIR --target package` (CPack), which builds what is missing first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist="$root/dist"
kinds=("$@")
((${#kinds[@]})) || kinds=(linux windows)

"$root/scripts/setup.sh"
mkdir -p "$dist"
version=$(sed -n 's/^project(Morvanith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

for kind in "${kinds[@]}"; do
  case $kind in
    linux)
      dir="$root/build"
      files=("morvanith_${version}_amd64.deb" "Morvanith-${version}-linux-x86_64.tar.gz")
      cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
      ;;
    windows)
      "$root/scripts/setup-windows.sh"
      # The zip's looks are written by the Linux build's morvanith-render.
      cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
      cmake --build "$root/build" -j"$(nproc)" --target looks
      dir="$root/build-windows"
      files=("Morvanith-${version}-win64.zip")
      cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANITH_LOOKS_DIR="$root/build/looks" >/dev/null
      ;;
    *)
      echo "usage: package.sh [linux] [windows]" >&2
      exit 2
      ;;
  esac
  echo "== package $kind ($dir)"
  rm -f "${files[@]/#/$dir/}"
  cmake --build "$dir" -j"$(nproc)" --target package
  for file in "${files[@]}"; do
    cp "$dir/$file" "$dir/$file.sha256" "$dist/"
    echo "  dist/$file: $(stat -c %s "$dist/$file") bytes"
  done
done
