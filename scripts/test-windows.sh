#!/usr/bin/env bash
# The Windows stage: cross-builds Morvanith.dll and its tests with mingw-w64 into build-windows, checks the DLL's
# import and export tables, runs the tests under Wine on Xvfb (WGL on Mesa's llvmpipe), and compares paint frames
# rendered through the DLL under Wine with the same frames from the Linux build. Wine and Xvfb are stopped at
# exit whatever happened; a crashing test exits at once (no crash dialog) and a hanging one hits its timeout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
linux_build="$root/build"
stage_start=$SECONDS

"$root/scripts/setup-windows.sh"
"$root/scripts/setup.sh"  # the Linux build the frames are compared with

build_start=$SECONDS
echo "== build $build (mingw-w64)"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

echo "== import and export tables"
objdump=x86_64-w64-mingw32-objdump
cmake -DOBJDUMP="$objdump" -DFILES="$build/Morvanith.dll" -P "$root/tests/plugin/pe_tables_check.cmake"
x86_64-w64-mingw32-strip -o "$build/Morvanith-stripped.dll" "$build/Morvanith.dll"
dll_bytes=$(stat -c %s "$build/Morvanith.dll")
stripped_bytes=$(stat -c %s "$build/Morvanith-stripped.dll")

# --- Wine on a private X display, torn down at exit ---
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  local status=$?
  if [[ -n ${WINEPREFIX:-} ]]; then
    timeout 20 wineserver -k >/dev/null 2>&1 || true
    timeout 20 wineserver -w >/dev/null 2>&1 || true
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display itself and writes its number to fd 3: other Xvfbs may run on this machine.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
if [[ ! -s $work/display ]]; then
  echo "windows: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all

# Wine's background processes (services, rpcss, explorer) keep whatever output they were started with open for
# their whole life, so every wine command here writes to a file. The new prefix's server is then made persistent,
# so that one set of background processes, started by the next command, serves every test and no test starts
# them with its pipes. (Persistent from the very start, it would keep wineboot's first service manager beside
# the one wineboot restarts, and system services would then take 10 s to start.)
prefix_start=$SECONDS
echo "== wine prefix on display $DISPLAY"
timeout 180 wine wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
timeout 60 wineserver -w
wineserver -p >"$work/wineserver.log" 2>&1 || { cat "$work/wineserver.log" >&2; exit 1; }
# An unhandled exception would otherwise wait on an invisible dialog until the timeout.
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >"$work/reg.log" 2>&1 || { cat "$work/reg.log" >&2; exit 1; }

# Wine's desktop process exits once no window is left and is restarted by the next program that opens one,
# inheriting that program's output: ctest would then wait for it to exit before it ends that test. A window open
# for the whole run keeps the desktop process, started here with its output in a file.
wine notepad >"$work/desktop.log" 2>&1 &

tests_start=$SECONDS
echo "== test $build (under wine)"
# Each test has its own timeout (300 s, set where it is declared); this bounds the whole run.
timeout -k 10 1800 ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 120 || {
  status=$?
  ((status != 124)) || echo "windows: the tests were stopped after 30 minutes" >&2
  exit "$status"
}

frames_start=$SECONDS
echo "== paint frames: Linux build vs Windows build under wine"
linux_frames="$linux_build/tools/frames/ffgl-frames"
if [[ ! -x $linux_frames || ! -f $linux_build/Morvanith.so ]]; then
  cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux_build" -j"$(nproc)" --target ffgl-frames Morvanith
fi

# render NAME PROGRAM PLUGIN OUT [args]: one paced run, repeated once if the machine was too busy to pace it.
render() {
  local log=$work/$1.txt
  shift
  local status=0
  for _ in 1 2; do
    status=0
    "$@" >"$log" 2>&1 || status=$?
    ((status == 3)) || break
  done
  if ((status != 0)); then
    echo "windows: ffgl-frames failed ($status):" >&2
    cat "$log" >&2
    exit 1
  fi
}

compared=0
differing=0
compare_frames() {
  local name=$1
  shift
  render "linux-$name" "$linux_frames" "$linux_build/Morvanith.so" "$work/linux-$name.rgba" "$@"
  render "wine-$name" timeout -k 10 120 wine "$build/tools/frames/ffgl-frames.exe" "$build/Morvanith.dll" \
    "$work/wine-$name.rgba" "$@"
  local frames bytes
  frames=$(grep -c '^frame ' "$work/linux-$name.txt")
  bytes=$(stat -c %s "$work/linux-$name.rgba")
  compared=$((compared + frames))
  if cmp -s "$work/linux-$name.rgba" "$work/wine-$name.rgba"; then
    echo "  $name: $frames frames ($bytes bytes) bit-identical"
  else
    local wrong
    wrong=$(cmp -l "$work/linux-$name.rgba" "$work/wine-$name.rgba" 2>/dev/null | wc -l)
    differing=$((differing + 1))
    echo "  $name: $wrong of $bytes bytes differ; frame hashes (Linux | wine):"
    paste -d'|' <(grep '^frame ' "$work/linux-$name.txt" | awk '{print $1, $2, $NF}') \
      <(grep '^frame ' "$work/wine-$name.txt" | awk '{print " " $NF}')
  fi
}
# Defaults, then another style with bristles and fading; Dry Wet 0 shows the input through the effect's blit.
compare_frames default
compare_frames storm --set 0=0.9 --set 13=1 --set 12=0.5
compare_frames dry --set 17=0

echo "== windows summary"
echo "  Morvanith.dll: $dll_bytes bytes, $stripped_bytes bytes stripped"
echo "  paint frames compared with the Linux build: $compared, in $differing differing case(s)"
echo "  windows stage: $((SECONDS - stage_start)) s (packages $((build_start - stage_start)) s," \
  "build $((prefix_start - build_start)) s, wine prefix $((tests_start - prefix_start)) s," \
  "tests $((frames_start - tests_start)) s, frames $((SECONDS - frames_start)) s)"
if ((differing)); then
  echo "windows: the DLL under wine does not draw what the Linux build draws" >&2
  exit 1
fi
