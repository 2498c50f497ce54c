#!/usr/bin/env bash
# The release packages as a user gets them: builds them (scripts/package.sh), checks each archive's file list
# and the .deb's control fields, then unpacks the .deb into a throw-away root (dpkg -x) and runs what it
# installed from there, with nothing of the build trees on PATH or LD_LIBRARY_PATH: every tool's --help and
# --version (one version for all, the project's), a 10-frame render of the built-in scene, and ffgl-info on the
# installed plug-in. The .tar.gz must hold the same files; the zip's DLL must be stripped and pass the import and
# export check. `test-packages.sh linux` leaves the zip out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kinds=("$@")
((${#kinds[@]})) || kinds=(linux windows)
"$root/scripts/package.sh" "${kinds[@]}"

dist="$root/dist"
version=$(sed -n 's/^project(Morvanith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# The styles as the parameter table names them after "Custom", and their look files' names.
IFS='|' read -r -a styles < <(sed -n 's/.*"Custom|\([^"]*\)".*/\1/p' "$root/effect/morvanith_params.cpp")
look_names=()
for style in "${styles[@]}"; do
  name=${style,,}
  look_names+=("${name// /-}.look")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "  FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "  ok: $*"; }

# check_file_list LIST PREFIX: the installed tree PREFIX/... holds the tools, each with its man page, the plug-in,
# the documents and the looks, and nothing else (no benchmarks, developer tools, headers or static libraries).
check_file_list() {
  local list=$1 prefix=$2 file tool
  for file in bin/ffgl-info bin/morvanith-render lib/ffgl/Morvanith.so \
    share/doc/morvanith/LICENSE share/doc/morvanith/README.md share/doc/morvanith/parameters.md \
    "${look_names[@]/#/share/morvanith/looks/}"; do
    grep -qxF "$prefix$file" "$list" || fail "$(basename "$list"): no $prefix$file"
  done
  while read -r file; do
    [[ $file == "$prefix"* ]] || { fail "$(basename "$list"): $file is outside $prefix"; continue; }
    file=${file#"$prefix"}
    case $file in
      bin/*-bench | bin/ffgl-frames) fail "$(basename "$list"): installs the developer tool $file" ;;
      bin/*)
        tool=${file#bin/}
        grep -qxF "${prefix}share/man/man1/$tool.1.gz" "$list" || fail "$(basename "$list"): $tool has no man page"
        ;;
      lib/ffgl/Morvanith.so | share/doc/morvanith/* | share/man/man1/*.1.gz | share/morvanith/looks/*.look) ;;
      *) fail "$(basename "$list"): unexpected file $file" ;;
    esac
  done <"$list"
}

# --- .deb ---
deb="$dist/morvanith_${version}_amd64.deb"
if [[ " ${kinds[*]} " == *" linux "* ]]; then
  echo "== $(basename "$deb") ($(stat -c %s "$deb") bytes)"
  [[ $(dpkg-deb -f "$deb" Package) == morvanith ]] || fail "Package is not morvanith"
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version is not $version"
  [[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fail "Architecture is not amd64"
  depends=$(dpkg-deb -f "$deb" Depends)
  for package in ffmpeg libfftw3-single3 libpng16-16 libegl1 libgl1-mesa-dri libstdc++6; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
  done
  pass "control: morvanith $version amd64, Depends: $depends"

  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./||; /[^/]$/p' | sort >"$work/deb.txt"
  check_file_list "$work/deb.txt" usr/
  pass "file list: $(wc -l <"$work/deb.txt") files"

  # The installed tree, run from where it lies with a minimal environment.
  dpkg -x "$deb" "$work/root"
  prefix="$work/root/usr"
  run_installed() {
    (cd "$work" && env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$work/home" "$@")
  }
  mkdir -p "$work/home"
  for binary in "$prefix"/bin/* "$prefix"/lib/ffgl/Morvanith.so; do
    if readelf -d "$binary" | grep -qE 'RPATH|RUNPATH'; then fail "$binary keeps a run path"; fi
    if run_installed ldd "$binary" | grep -qF "$root/"; then fail "$binary loads a library from the source tree"; fi
  done

  shared_version=""
  for binary in "$prefix"/bin/*; do
    tool=$(basename "$binary")
    run_installed "$tool" --help >"$work/help.txt" 2>&1 || fail "$tool --help: exit $?"
    grep -q -- "--version" "$work/help.txt" || fail "$tool --help says nothing of --version"
    line=$(run_installed "$tool" --version 2>&1) || fail "$tool --version: exit $?"
    this_version=${line#"$tool "}
    if [[ $line != "$tool "* || $line == *$'\n'* ]]; then
      fail "$tool --version: '$line', expected one line '$tool VERSION'"
    elif [[ $this_version != "$version" && $this_version != "$version ("* ]]; then
      fail "$tool --version: '$this_version' is not version $version"
    elif [[ -n $shared_version && $this_version != "$shared_version" ]]; then
      fail "$tool --version: '$this_version', other tools say '$shared_version'"
    else
      shared_version=$this_version
      pass "$line"
    fi
    zcat "$prefix/share/man/man1/$tool.1.gz" | grep -qE "^\.TH \"?${tool^^}\"? \"?1\"?" || fail "$tool.1.gz is no man page of $tool"
  done

  if run_installed morvanith-render --frames 10 --quiet -o "$work/ten.mp4" >"$work/render.txt" 2>&1; then
    frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
      "$work/ten.mp4" 2>/dev/null || true)
    [[ $frames == 10 ]] && pass "installed morvanith-render: 10 frames into ten.mp4" ||
      fail "installed morvanith-render wrote '$frames' frames, not 10"
  else
    fail "installed morvanith-render --frames 10 failed: $(cat "$work/render.txt")"
  fi

  # Each installed look loads into the installed tool and gives its style.
  for i in "${!styles[@]}"; do
    look="$prefix/share/morvanith/looks/${look_names[$i]}"
    [[ -f $look ]] || continue
    if ! run_installed morvanith-render --look "$look" --print-params >"$work/look.txt" 2>&1; then
      fail "installed morvanith-render --look ${look_names[$i]}: $(cat "$work/look.txt")"
    elif ! grep -qxF "Style = ${styles[$i]}" "$work/look.txt"; then
      fail "${look_names[$i]} does not give the style ${styles[$i]}"
    fi
  done
  pass "installed looks: ${#styles[@]} styles, each loads with the installed morvanith-render and gives its style"

  if run_installed ffgl-info "$prefix/lib/ffgl/Morvanith.so" >"$work/info.txt" 2>&1 &&
    grep -q "Kv7r" "$work/info.txt" && grep -q "Quenta Morvanith" "$work/info.txt" &&
    grep -q "Flow Scale" "$work/info.txt"; then
    pass "installed ffgl-info loads lib/ffgl/Morvanith.so (Kv7r, Quenta Morvanith)"
  else
    fail "installed ffgl-info on lib/ffgl/Morvanith.so: $(cat "$work/info.txt")"
  fi

  # --- .tar.gz: the same files under one top folder, and it runs where it is unpacked ---
  tgz="$dist/Morvanith-${version}-linux-x86_64.tar.gz"
  top="Morvanith-${version}-linux-x86_64/"
  echo "== $(basename "$tgz") ($(stat -c %s "$tgz") bytes)"
  tar -tzf "$tgz" | sed -n '/[^/]$/p' | sort >"$work/tgz.txt"
  check_file_list "$work/tgz.txt" "$top"
  if diff <(sed "s|^$top||" "$work/tgz.txt") <(sed 's|^usr/||' "$work/deb.txt") >"$work/tgz-deb.diff"; then
    pass "file list: the .deb's $(wc -l <"$work/tgz.txt") files"
  else
    fail "the .tar.gz and the .deb hold different files: $(cat "$work/tgz-deb.diff")"
  fi
  mkdir -p "$work/tgz" && tar -xzf "$tgz" -C "$work/tgz"
  prefix="$work/tgz/$top"
  run_installed ffgl-info "$prefix/lib/ffgl/Morvanith.so" >"$work/info.txt" 2>&1 && grep -q Kv7r "$work/info.txt" &&
    pass "unpacked ffgl-info loads the unpacked plug-in" || fail "unpacked ffgl-info: $(cat "$work/info.txt")"
fi

# --- zip ---
if [[ " ${kinds[*]} " == *" windows "* ]]; then
  zip="$dist/Morvanith-${version}-win64.zip"
  top="Morvanith-${version}-win64/"
  echo "== $(basename "$zip") ($(stat -c %s "$zip") bytes)"
  mkdir -p "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$zip")
  (cd "$work/zip" && find . -type f | sed 's|^\./||' | sort) >"$work/zip.txt"
  expected=("${top}INSTALL.txt" "${top}LICENSE.txt" "${top}Morvanith.dll" "${top}parameters.md")
  expected+=("${look_names[@]/#/${top}looks/}")
  printf '%s\n' "${expected[@]}" | sort >"$work/zip-expected.txt"
  if diff "$work/zip.txt" "$work/zip-expected.txt" >"$work/zip.diff"; then
    pass "file list: INSTALL.txt, LICENSE.txt, Morvanith.dll, parameters.md and ${#look_names[@]} looks"
  else
    fail "zip file list (< zip, > expected): $(cat "$work/zip.diff")"
  fi
  # The same looks as the Linux packages, when those were made in this run.
  if [[ -d $work/root/usr/share/morvanith/looks ]] &&
    ! diff -r "$work/root/usr/share/morvanith/looks" "$work/zip/${top}looks" >/dev/null; then
    fail "the zip's looks differ from the .deb's"
  fi
  dll="$work/zip/${top}Morvanith.dll"
  if x86_64-w64-mingw32-objdump -h "$dll" | grep -qE '\.debug_|\.stab'; then fail "Morvanith.dll is not stripped"; fi
  cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DFILES="$dll" -P "$root/tests/plugin/pe_tables_check.cmake" &&
    pass "Morvanith.dll ($(stat -c %s "$dll") bytes): stripped, imports and exports as a host expects" ||
    fail "Morvanith.dll's import and export tables"
  grep -q "Copyright (c) 2026 The Morvanith developers" "$work/zip/${top}LICENSE.txt" || fail "LICENSE.txt"
fi

if ((failures)); then
  echo "packages: $failures failure(s)" >&2
  exit 1
fi
echo "packages: all checks passed"
