#!/usr/bin/env bash
# portable-tree.sh TREE VERSION: turns an installed tree (bin/, lib/ffgl/, share/) into the .tar.gz's, which runs
# on Linux systems other than the one it was built on. It carries every library its programs load that is not
# part of the system (the C library, the OpenGL/EGL driver with the X11 client libraries it loads, and ffmpeg,
# which is run rather than loaded):
#   lib/morvanith/bin/TOOL  the program, finding lib/morvanith/ through its run path ($ORIGIN/..)
#   lib/morvanith/*.so.*    the libraries, finding each other through theirs ($ORIGIN)
#   lib/morvanith/cxx/      the C++ runtime, used by bin/TOOL only when the system's is missing or older
#   bin/TOOL                packaging/launcher.sh, which names a missing system piece in one line
#   INSTALL, LICENSE        at the top; the carried libraries' copyright files in share/doc/morvanith/third-party/
set -euo pipefail
tree=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
loader=/lib64/ld-linux-x86-64.so.2

# Sonames the system gives. Anything these load comes with them and is not followed.
is_system() {
  case $1 in
    libc.so.* | libm.so.* | libdl.so.* | libpthread.so.* | librt.so.* | libresolv.so.* | ld-linux*.so.* | linux-vdso.so.*) ;;
    libEGL.so.* | libGL.so.* | libGLX.so.* | libOpenGL.so.* | libGLdispatch.so.*) ;;
    libX11.so.* | libxcb.so.* | libXau.so.* | libXdmcp.so.* | libX11-xcb.so.*) ;;
    *) return 1 ;;
  esac
}
is_cxx_runtime() { [[ $1 == libstdc++.so.* || $1 == libgcc_s.so.* ]]; }

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

mkdir -p "$tree/lib/morvanith/bin" "$tree/lib/morvanith/cxx" "$tree/share/doc/morvanith/third-party"
programs=()
for file in "$tree"/bin/*; do
  tool=$(basename "$file")
  mv "$file" "$tree/lib/morvanith/bin/$tool"
  programs+=("$tree/lib/morvanith/bin/$tool")
done

# Follow DT_NEEDED from the programs and the plug-in, stopping at the system's libraries; the loader of this
# machine says where each soname lives.
declare -A path_of=() carried=()
queue=("${programs[@]}" "$tree/lib/ffgl/Morvanith.so")
for file in "${queue[@]}"; do
  while read -r soname _ path _; do
    [[ $path == /* ]] && path_of[$soname]=$path
  done < <("$loader" --list "$file" | grep ' => ')
done
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for soname in $(needed "$file"); do
    is_system "$soname" && continue
    [[ -n ${carried[$soname]:-} ]] && continue
    source=${path_of[$soname]:-}
    [[ -n $source ]] || { echo "portable-tree: no $soname on this machine" >&2; exit 1; }
    if is_cxx_runtime "$soname"; then target="$tree/lib/morvanith/cxx/$soname"; else target="$tree/lib/morvanith/$soname"; fi
    cp -L "$source" "$target"
    chmod 0644 "$target"
    carried[$soname]=$target
    queue+=("$target")
    # The Debian package's copyright file, which the licences of the carried libraries require to go along.
    # dpkg may know the file under /lib rather than /usr/lib (merged /usr).
    real=$(readlink -f "$source")
    package=$( (dpkg-query -S "$real" || dpkg-query -S "${real#/usr}") 2>/dev/null | head -n1 | cut -d: -f1) || package=""
    if [[ -n $package && -f /usr/share/doc/$package/copyright ]]; then
      cp "/usr/share/doc/$package/copyright" "$tree/share/doc/morvanith/third-party/$package.copyright"
      chmod 0644 "$tree/share/doc/morvanith/third-party/$package.copyright"
    fi
  done
done

for target in "${carried[@]}"; do
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$target"
  patchelf --set-rpath '$ORIGIN' "$target"
done
# The newest C library symbol version the files ask for is what the system must have; the carried C++ runtime,
# built with a newer C library than the programs, raises it where it is used.
newest_glibc() {
  local file
  for file in "$@"; do
    objdump -T "$file" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//'
  done | sort -uV | tail -n1
}
cxx_files=()
other_files=()
for target in "${carried[@]}"; do
  if [[ $target == */cxx/* ]]; then cxx_files+=("$target"); else other_files+=("$target"); fi
done
glibc=$(newest_glibc "${programs[@]}" "$tree/lib/ffgl/Morvanith.so" "${other_files[@]}")
glibc_cxx=$(newest_glibc "${cxx_files[@]}")
for program in "${programs[@]}"; do
  patchelf --set-rpath '$ORIGIN/..' "$program"
  sed "s/@GLIBC_VERSION@/$glibc/; s/@GLIBC_CXX_VERSION@/$glibc_cxx/" "$here/launcher.sh" >"$tree/bin/$(basename "$program")"
  chmod 0755 "$tree/bin/$(basename "$program")"
done
sed "s/@GLIBC_VERSION@/$glibc/; s/@GLIBC_CXX_VERSION@/$glibc_cxx/; s/@VERSION@/$version/" "$here/install-linux.txt" \
  >"$tree/INSTALL"
cp "$root/LICENSE" "$tree/LICENSE"
chmod 0644 "$tree/INSTALL" "$tree/LICENSE"
