#!/usr/bin/env bash
# The live loop at full speed: morvanith-live at 1280x720 on the built-in test scene, panel and overlay shown, without
# waiting for vsync, under its own Xvfb. Prints the median plug-in frame time (FF_PROCESS_OPENGL, finished), the
# plug-in's and the window's frame rates and their ratio, measured side by side in one run.
#   live_overhead.sh [SECONDS] [MORVANITH-LIVE]
set -euo pipefail
seconds=${1:-30}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/live/bench/bench_display.sh
source "$here/bench_display.sh"
live=${2:-$here/../../../build/tools/live/morvanith-live}
tmp=$(mktemp -d)
xvfb=""
cleanup() { [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
start_own_display "$tmp" 1920x1080
(cd "$tmp" && "$live" --size 1280x720 --window 1280x720 --no-vsync --quit-after "$seconds" --timing)
