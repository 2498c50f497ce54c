#!/usr/bin/env bash
# How the window answers while the plug-in is slow, and that a fast plug-in is not held back: morvanith-live on the
# built-in test scene under its own Xvfb, once at a size where the effect manages only a few frames a second on a
# software GL and once at 320x180, each changing a parameter every second by itself (--soak) as a hand on the
# panel would. Prints, measured side by side in each run: the plug-in's frame rate, the window's (panel) rate, how
# long a value takes from the panel to the plug-in, and the ratios between them.
#   live_responsiveness.sh [SECONDS] [MORVANITH-LIVE] [SLOW-SIZE]
set -euo pipefail
seconds=${1:-20}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/live/bench/bench_display.sh
source "$here/bench_display.sh"
live=${2:-$here/../../../build/tools/live/morvanith-live}
slow_size=${3:-1920x1080}
tmp=$(mktemp -d)
xvfb=""
cleanup() { [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
start_own_display "$tmp" 1920x1080

run() {  # run SIZE
  echo "== $1 (Full quality, the window at 1280x720 at most) =="
  (cd "$tmp" && "$live" --size "$1" --window 1280x720 --soak "$seconds" -p "Quality=Full 1920" --timing) |
    grep -v -e '^soak' -e '^  sample' || true
}
run "$slow_size"
run 320x180
