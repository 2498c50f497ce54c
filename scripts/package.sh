#!/usr/bin/env bash
# package.sh [linux] [windows]: builds the release files into dist/ (both kinds when none is named).
#   linux:   build-release/ -> morvanith_<version>_amd64.deb, Morvanith-<version>-linux-x86_64.tar.gz
#   windows: build-release-windows/ (mingw-w64 cross build) -> Morvanith-<version>-win64.zip, with the looks of
#            build-release/
# The release builds have folders of their own and build only what ships (target release_files: no tests, no
# benchmarks). The files are reproducible: every date in them is SOURCE_DATE_EPOCH (the last commit's time
# unless set), archives list their files sorted and owned by root, and the build folders are mapped out of the
# binaries, so two checkouts of one commit, wherever they are, give the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist="$root/dist"
kinds=("$@")
((${#kinds[@]})) || kinds=(linux windows)
for kind in "${kinds[@]}"; do
  [[ $kind == linux || $kind == windows ]] || { echo "usage: package.sh [linux] [windows]" >&2; exit 2; }
done

"$root/scripts/setup.sh" build
mkdir -p "$dist"
version=$(sed -n 's/^project(Morvanith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
  [[ -n $SOURCE_DATE_EPOCH ]] || { echo "package: no git history; set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
umask 022
linux_build="$root/build-release"

# release_build DIR [cmake options]: configures and builds what ships.
release_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANITH_TESTS=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target release_files
}

# staged_install DIR TREE [prefix]: the build's install rules into TREE, stripped as Debian strips (no .comment
# or .note sections), with plain modes and every date set to SOURCE_DATE_EPOCH.
staged_install() {
  local dir=$1 tree=$2 prefix=${3:-}
  rm -rf "$tree"
  if [[ -n $prefix ]]; then
    DESTDIR="$tree" cmake --install "$dir" --prefix "$prefix" >/dev/null
  else
    cmake --install "$dir" --prefix "$tree" >/dev/null
  fi
  local file
  while IFS= read -r -d '' file; do
    case $(head -c4 "$file" | od -An -c | tr -d ' ') in
      *177ELF*)
        if [[ $file == *.so ]]; then
          strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
        else
          strip --remove-section=.comment --remove-section=.note "$file"
        fi
        ;;
    esac
  done < <(find "$tree" -type f -print0)
  find "$tree" -type d -exec chmod 0755 {} +
}

fix_dates() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

# tar_gz TREE_PARENT TOP OUT: TOP/ of TREE_PARENT as a .tar.gz with no trace of who made it or when.
tar_gz() {
  fix_dates "$1/$2"
  tar -C "$1" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -cf - "$2" | gzip -9n >"$3"
}

finish() {
  local file=$1
  (cd "$dist" && sha256sum "$(basename "$file")" >"$(basename "$file").sha256")
  echo "  dist/$(basename "$file"): $(stat -c %s "$file") bytes"
}

package_linux() {
  echo "== package linux ($linux_build)"
  release_build "$linux_build"
  local stage="$linux_build/stage"

  # --- .deb: /usr, with a control file, no maintainer scripts ---
  local tree="$stage/deb"
  staged_install "$linux_build" "$tree" /usr
  mkdir -p "$tree/DEBIAN" "$stage/shlibs/debian"
  printf 'Source: morvanith\n\nPackage: morvanith\nArchitecture: amd64\n' >"$stage/shlibs/debian/control"
  local elf_files=()
  mapfile -t elf_files < <(find "$tree/usr/bin" "$tree/usr/lib" -type f | sort)
  local shlibs
  shlibs=$(cd "$stage/shlibs" && dpkg-shlibdeps -O "${elf_files[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
  [[ -n $shlibs ]] || { echo "package: dpkg-shlibdeps found no libraries" >&2; exit 1; }
  {
    cat "$linux_build/packaging/control"
    # Run or loaded at run time, so dpkg-shlibdeps cannot see them: ffmpeg's programs and Mesa's driver.
    echo "Depends: $shlibs, ffmpeg, libgl1-mesa-dri"
    echo "Installed-Size: $(du -sk --apparent-size "$tree/usr" | cut -f1)"
  } >"$tree/DEBIAN/control"
  (cd "$tree" && find usr -type f | sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
  chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
  fix_dates "$tree"
  local deb="$dist/morvanith_${version}_amd64.deb"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
  finish "$deb"

  # --- .tar.gz: the same tree under one folder, carrying its libraries ---
  local top="Morvanith-${version}-linux-x86_64"
  staged_install "$linux_build" "$stage/tgz/$top"
  "$root/packaging/portable-tree.sh" "$stage/tgz/$top" "$version"
  tar_gz "$stage/tgz" "$top" "$dist/$top.tar.gz"
  finish "$dist/$top.tar.gz"
}

package_windows() {
  # The cross compiler only: the zip needs no Wine.
  "$root/scripts/setup-windows.sh" compiler
  # The zip's looks are written by the Linux build's morvanith-render.
  cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANITH_TESTS=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
  cmake --build "$linux_build" -j"$(nproc)" --target looks
  local dir="$root/build-release-windows"
  echo "== package windows ($dir)"
  release_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DMORVANITH_LOOKS_DIR="$linux_build/looks"
  local top="Morvanith-${version}-win64"
  local stage="$dir/stage"
  rm -rf "$stage"
  cmake --install "$dir" --prefix "$stage/$top" >/dev/null
  x86_64-w64-mingw32-strip "$stage/$top/Morvanith.dll"
  find "$stage" -type d -exec chmod 0755 {} +
  fix_dates "$stage"
  local zip="$dist/$top.zip"
  rm -f "$zip"
  # -X: no owner or extra time fields; names sorted.
  (cd "$stage" && find "$top" | sort | zip -X -q -9 -@ "$zip")
  finish "$zip"
}

for kind in "${kinds[@]}"; do
  "package_$kind"
done
