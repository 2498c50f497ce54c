#!/usr/bin/env bash
# The release files as a user and a distribution get them: builds them (scripts/package.sh) and checks
#   the .deb: control fields, no maintainer scripts, lintian with no error or warning, its file list; then unpacks
#     it (dpkg -x) and runs what it installed with nothing of the build trees on PATH or LD_LIBRARY_PATH: every
#     tool's --help and --version (one version for all, the project's), a 10-frame render, each look, ffgl-info on
#     the plug-in (showing the release's major.minor); the user's README, the man pages' SEE ALSO and codec
#     table, the desktop entry and AppStream metadata;
#   the .tar.gz: the .deb's files plus INSTALL, LICENSE and the libraries it carries; unpacked into a bare Debian
#     root (debootstrap minbase with only the C library, Mesa and ffmpeg, cached in build-release/bare-root) it
#     renders, loads nothing from outside itself but the system's C library, GL/EGL driver and X11 client
#     libraries, runs without the system's C++ runtime, and names a missing EGL driver or ffmpeg in one line;
#   the zip: its file list, a stripped DLL with the import and export tables a host expects and its version
#     resource;
#   reproducibility: a checkout of the same commit in another folder packages to the same bytes.
# `test-packages.sh linux` leaves the zip out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kinds=("$@")
((${#kinds[@]})) || kinds=(linux windows)

# What only these tests need (the packaging itself does not): lintian, debootstrap for the bare root, wrestool
# for the DLL's resources, appstreamcli for the metadata, man to lay out the pages, ffmpeg for the installed
# tools and ffprobe.
missing=()
for package in lintian debootstrap icoutils appstream man-db ffmpeg; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "test-packages: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}"
fi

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

app_id=org.morvanith.MorvanithLive
tools=(ffgl-info morvanith-live morvanith-render)

# check_file_list LIST PREFIX: the installed tree PREFIX/... holds the tools, each with its man page, the plug-in,
# the documents, the looks and morvanith-live's menu entry, and nothing else (no benchmarks, developer tools,
# headers, static libraries or the developer's README).
check_file_list() {
  local list=$1 prefix=$2 file tool
  for file in "${tools[@]/#/bin/}" lib/ffgl/Morvanith.so \
    share/doc/morvanith/{README.md,CHANGELOG.md,parameters.md,copyright,changelog.gz} \
    "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$app_id.svg" "${look_names[@]/#/share/morvanith/looks/}"; do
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
      "share/applications/$app_id.desktop" | "share/metainfo/$app_id.metainfo.xml") ;;
      "share/icons/hicolor/scalable/apps/$app_id.svg") ;;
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
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] && pass "Maintainer: $maintainer" ||
    fail "Maintainer '$maintainer' is not 'Name <address>'"
  # Scripts that only call ldconfig install nothing and keep the package in state rc after a remove.
  members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed -n 's|^\./||; /./p' | sort | tr '\n' ' ')
  [[ $members == "control md5sums " ]] && pass "control members: $members" ||
    fail "control members are '$members', not only control and md5sums"
  if lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 &&
    ! grep -qE '^[EW]: ' "$work/lintian.txt"; then
    pass "lintian: no error or warning"
  else
    fail "lintian: $(cat "$work/lintian.txt")"
  fi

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
    # Debian's hardening and stripping: checked libc calls, relocations read-only and bound at load, no
    # compiler banner sections.
    # (Whole outputs in variables: grep -q stopping early would fail the pipe under pipefail.)
    name=${binary#"$prefix/"}
    dynamic=$(readelf -d "$binary") headers=$(readelf -lW "$binary") sections=$(readelf -SW "$binary")
    symbols=$(nm -D "$binary")
    hardened=1
    [[ $dynamic =~ BIND_NOW|FLAGS_1.*\ NOW ]] || { fail "$name is not linked with -z now"; hardened=0; }
    [[ $headers == *GNU_RELRO* ]] || { fail "$name has no read-only relocations (-z relro)"; hardened=0; }
    [[ $symbols == *_chk@* ]] || { fail "$name calls no fortified libc function (_FORTIFY_SOURCE)"; hardened=0; }
    [[ $sections =~ \ \.(comment|note)\  ]] && { fail "$name keeps a .comment or .note section"; hardened=0; }
    ((hardened)) && pass "$name: no run path, fortified, -z relro -z now, no .comment"
  done

  # The documents a package user reads.
  docs="$prefix/share/doc/morvanith"
  if grep -nE 'scripts/|build/|docs/|test\.sh|cmake ' "$docs/README.md" >"$work/readme.txt"; then
    fail "the installed README.md speaks to developers: $(cat "$work/readme.txt")"
  else
    pass "installed README.md: a user's ($(wc -l <"$docs/README.md") lines)"
  fi
  grep -qF "## $version (" "$docs/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
  zcat "$docs/changelog.gz" | head -n1 | grep -qF "morvanith ($version)" || fail "changelog.gz does not start at $version"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$docs/copyright" &&
    grep -q 'Permission is hereby granted' "$docs/copyright" || fail "copyright is not a machine-readable MIT copyright"
  desktop="$prefix/share/applications/$app_id.desktop"
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [[ -x $prefix/bin/${exec_line%% *} ]] && grep -qx 'Type=Application' "$desktop" ||
    fail "$app_id.desktop does not start an installed program: Exec=$exec_line"
  if appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.txt" 2>&1; then
    pass "desktop entry starts $exec_line; AppStream metadata valid"
  else
    fail "AppStream metadata: $(cat "$work/appstream.txt")"
  fi

  # Man pages: SEE ALSO names every other tool and not the page's own; the codec table keeps one codec a line.
  for tool in "${tools[@]}"; do
    see_also=$(zcat "$prefix/share/man/man1/$tool.1.gz" | sed -n '/^\.SH "SEE ALSO"/,/^\.SH/p')
    for other in "${tools[@]}"; do
      if [[ $other == "$tool" ]]; then
        [[ $see_also != *"BR $other (1)"* ]] || fail "$tool.1's SEE ALSO names the page itself"
      else
        [[ $see_also == *"BR $other (1)"* ]] || fail "$tool.1's SEE ALSO lacks $other(1)"
      fi
    done
  done
  MANWIDTH=120 man -l "$prefix/share/man/man1/morvanith-render.1.gz" 2>/dev/null | col -bx >"$work/render-man.txt"
  codec_lines=0
  for codec in h264: prores: prores-4444: hap: hap-alpha: hap-q: vp9:; do
    grep -qE "^ +$codec " "$work/render-man.txt" && codec_lines=$((codec_lines + 1)) ||
      fail "morvanith-render.1: the codec $codec does not start a line of its own"
  done
  pass "man pages: SEE ALSO names the other tools; morvanith-render.1 lists $codec_lines codecs one a line"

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
    grep -q "Flow Scale" "$work/info.txt" && grep -qE "^Plug-in version: +${version%.*}\$" "$work/info.txt"; then
    pass "installed ffgl-info loads lib/ffgl/Morvanith.so (Kv7r, Quenta Morvanith, plug-in version ${version%.*})"
  else
    fail "installed ffgl-info on lib/ffgl/Morvanith.so: $(cat "$work/info.txt")"
  fi

  # --- .tar.gz: the .deb's files under one folder, with what it carries to run on other systems ---
  tgz="$dist/Morvanith-${version}-linux-x86_64.tar.gz"
  top="Morvanith-${version}-linux-x86_64/"
  echo "== $(basename "$tgz") ($(stat -c %s "$tgz") bytes)"
  tar -tzf "$tgz" | sed -n '/[^/]$/p' | sort >"$work/tgz.txt"
  grep -vE "^$top(INSTALL|LICENSE|lib/morvanith/.*|share/doc/morvanith/third-party/.*)\$" "$work/tgz.txt" >"$work/tgz-shared.txt"
  check_file_list "$work/tgz-shared.txt" "$top"
  if diff <(sed "s|^$top||" "$work/tgz.txt" | grep -vE '^(INSTALL|LICENSE|lib/morvanith/.*|share/doc/morvanith/third-party/.*)$') \
    <(sed 's|^usr/||' "$work/deb.txt") >"$work/tgz-deb.diff"; then
    carried=$(grep -c "^${top}lib/morvanith/.*\.so" "$work/tgz.txt" || true)
    pass "file list: the .deb's files, INSTALL, LICENSE and $carried carried libraries"
  else
    fail "the .tar.gz and the .deb hold different files: $(cat "$work/tgz-deb.diff")"
  fi

  # A bare Debian: the C library, Mesa and ffmpeg (with what they pull in), nothing else of what the tools link.
  bare="$root/build-release/bare-root"
  if [[ ! -f $bare/.complete ]]; then
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n1)
    [[ -n $mirror ]] || mirror=$(awk '$1 == "deb" && $3 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
    echo "  making the bare root $bare from ${mirror:=http://deb.debian.org/debian} (once)"
    rm -rf "$bare" "$bare.tmp"
    debootstrap --variant=minbase --include=libegl1,libegl-mesa0,libgl1-mesa-dri,ffmpeg bookworm "$bare.tmp" \
      "$mirror" >"$work/debootstrap.txt" 2>&1 || { fail "debootstrap: $(tail -n 20 "$work/debootstrap.txt")"; }
    touch "$bare.tmp/.complete"
    mv "$bare.tmp" "$bare"
  fi
  # variant NAME FILES...: a copy of the bare root (hard links) without FILES, given relative to the root.
  variant() {
    local name=$1 dir="$root/build-release/bare-root-$1"
    shift
    rm -rf "$dir"
    cp -al "$bare" "$dir"
    local pattern
    for pattern in "$@"; do
      (cd "$dir" && eval "rm -f $pattern")
    done
    echo "$dir"
  }
  # in_root DIR COMMAND...: COMMAND in the root DIR with the archive unpacked at /opt, and a plain environment.
  # The root gets a /proc of its own, as every system has (the loader reads a program's folder from it), gone
  # when the command ends.
  in_root() {
    local dir=$1
    shift
    rm -rf "$dir/opt/morvanith" && mkdir -p "$dir/opt/morvanith" && tar -xzf "$tgz" -C "$dir/opt/morvanith"
    unshare --fork --pid --mount-proc="$dir/proc" chroot "$dir" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp "$@"
  }
  unpacked="/opt/morvanith/$top"
  rm -f "$bare/tmp/ten.mp4"
  if in_root "$bare" "${unpacked}bin/morvanith-render" --frames 10 --quiet -o /tmp/ten.mp4 >"$work/render.txt" 2>&1; then
    frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
      "$bare/tmp/ten.mp4" 2>/dev/null || true)
    [[ $frames == 10 ]] && pass "bare root: the archive's morvanith-render renders 10 frames" ||
      fail "bare root: morvanith-render wrote '$frames' frames, not 10"
  else
    fail "bare root: morvanith-render --frames 10: $(cat "$work/render.txt")"
  fi
  in_root "$bare" "${unpacked}bin/ffgl-info" "${unpacked}lib/ffgl/Morvanith.so" >"$work/info.txt" 2>&1 &&
    grep -qE "^Plug-in version: +${version%.*}\$" "$work/info.txt" &&
    pass "bare root: the archive's ffgl-info loads its plug-in" || fail "bare root: ffgl-info: $(cat "$work/info.txt")"
  line=$(in_root "$bare" "${unpacked}bin/morvanith-live" --version 2>&1) && [[ $line == "morvanith-live $version"* ]] &&
    pass "bare root: $line" || fail "bare root: morvanith-live --version: $line"
  # Whatever the programs load comes from the archive, or is the system's C library, GL/EGL driver (with the
  # X11 client libraries Mesa loads) or C++ runtime (which the archive also carries, for systems without it).
  for tool in "${tools[@]}"; do
    in_root "$bare" /usr/bin/env LD_TRACE_LOADED_OBJECTS=1 "${unpacked}lib/morvanith/bin/$tool" >"$work/trace.txt" 2>&1 || true
    while read -r soname _ path _; do
      [[ $path == "$unpacked"* ]] && continue
      case $soname in
        libc.so.* | libm.so.* | libdl.so.* | libpthread.so.* | librt.so.* | ld-linux*) ;;
        libEGL.so.* | libGL.so.* | libGLX.so.* | libOpenGL.so.* | libGLdispatch.so.*) ;;
        libX11.so.* | libxcb.so.* | libXau.so.* | libXdmcp.so.* | libbsd.so.* | libmd.so.*) ;;
        libstdc++.so.* | libgcc_s.so.*) ;;
        *) fail "bare root: $tool loads $soname from $path, outside the archive" ;;
      esac
    done < <(grep ' => ' "$work/trace.txt")
    grep -q 'not found' "$work/trace.txt" && fail "bare root: $tool: $(grep 'not found' "$work/trace.txt")"
  done
  pass "bare root: ${tools[*]} load only the archive's libraries and the system's C library, GL/EGL and C++ runtime"

  # Systems without a piece: the C++ runtime (the archive's is used), the EGL driver, ffmpeg.
  libdir=usr/lib/x86_64-linux-gnu
  dir=$(variant no-cxx "$libdir/libstdc++.so.6*")
  rm -f "$dir/tmp/three.png"
  in_root "$dir" "${unpacked}bin/morvanith-render" --frames 3 --quiet -o /tmp/three.png >"$work/render.txt" 2>&1 &&
    [[ -s $dir/tmp/three.png ]] && pass "without the system's libstdc++: renders with the archive's" ||
    fail "without the system's libstdc++: $(cat "$work/render.txt")"
  missing_piece_cases=(
    "no-egl|$libdir/libEGL.so.1*|morvanith-render --frames 3 -o /tmp/x.png|an OpenGL driver with EGL (libEGL.so.1"
    "no-ffmpeg|usr/bin/ffmpeg usr/bin/ffprobe|morvanith-render --frames 3 -o /tmp/x.mp4|ffmpeg"
  )
  for entry in "${missing_piece_cases[@]}"; do
    IFS='|' read -r name files command expected <<<"$entry"
    [[ $files == - ]] || dir=$(variant "$name" $files)
    status=0
    in_root "$dir" /bin/sh -c "${unpacked}bin/$command" >"$work/out.txt" 2>"$work/err.txt" || status=$?
    if ((status == 0)); then
      fail "$name: '$command' succeeded"
    elif [[ $(wc -l <"$work/err.txt") != 1 ]] || ! grep -qF -- "$expected" "$work/err.txt"; then
      fail "$name: '$command' (exit $status) does not name '$expected' in one line: $(cat "$work/err.txt")"
    else
      pass "$name: $(cat "$work/err.txt")"
    fi
  done
  rm -rf "$root"/build-release/bare-root-*
fi

# --- zip ---
if [[ " ${kinds[*]} " == *" windows "* ]]; then
  zip="$dist/Morvanith-${version}-win64.zip"
  top="Morvanith-${version}-win64/"
  echo "== $(basename "$zip") ($(stat -c %s "$zip") bytes)"
  mkdir -p "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$zip")
  (cd "$work/zip" && find . -type f | sed 's|^\./||' | sort) >"$work/zip.txt"
  expected=("${top}CHANGELOG.md" "${top}INSTALL.txt" "${top}LICENSE.txt" "${top}Morvanith.dll" "${top}parameters.md")
  expected+=("${look_names[@]/#/${top}looks/}")
  printf '%s\n' "${expected[@]}" | sort >"$work/zip-expected.txt"
  if diff "$work/zip.txt" "$work/zip-expected.txt" >"$work/zip.diff"; then
    pass "file list: CHANGELOG.md, INSTALL.txt, LICENSE.txt, Morvanith.dll, parameters.md and ${#look_names[@]} looks"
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
  python3 "$root/tests/plugin/version_resource_check.py" "$dll" "$version" >"$work/resource.txt" 2>&1 &&
    pass "Morvanith.dll's Properties: version $version, name and copyright" ||
    fail "Morvanith.dll's version resource: $(cat "$work/resource.txt")"
fi

# --- reproducibility: the same commit, checked out in another folder, packages to the same bytes ---
if [[ -z $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
  echo "== reproducibility"
  other="$root/build-release/elsewhere/checkout"
  rm -rf "$root/build-release/elsewhere"
  git clone -q --no-checkout "$root" "$other"
  git -C "$other" checkout -q --detach "$(git -C "$root" rev-parse HEAD)"
  if env -u SOURCE_DATE_EPOCH "$other/scripts/package.sh" "${kinds[@]}" >"$work/other.txt" 2>&1; then
    names=()
    [[ " ${kinds[*]} " == *" linux "* ]] && names+=("morvanith_${version}_amd64.deb" "Morvanith-${version}-linux-x86_64.tar.gz")
    [[ " ${kinds[*]} " == *" windows "* ]] && names+=("Morvanith-${version}-win64.zip")
    identical=0
    for name in "${names[@]}"; do
      if cmp "$dist/$name" "$other/dist/$name" >"$work/cmp.txt" 2>&1; then
        identical=$((identical + 1))
      else
        fail "$name differs when packaged in another folder: $(cat "$work/cmp.txt")"
      fi
    done
    ((identical == ${#names[@]})) && pass "${names[*]}: byte-identical from a checkout in another folder"
  else
    fail "packaging in $other: $(tail -n 20 "$work/other.txt")"
  fi
  rm -rf "$root/build-release/elsewhere"
else
  fail "reproducibility: the working tree has uncommitted changes; commit them to compare a checkout of HEAD"
fi

if ((failures)); then
  echo "packages: $failures failure(s)" >&2
  exit 1
fi
echo "packages: all checks passed"
