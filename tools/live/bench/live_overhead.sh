#!/usr/bin/env bash
# The live loop at full speed: morvanith-live at 1280x720 on the built-in test scene, panel and overlay shown, without
# waiting for vsync, under its own Xvfb. Prints the median plug-in frame time (FF_PROCESS_OPENGL, finished), the
# plug-in's and the window's frame rates and their ratio, measured side by side in one run.
#   live_overhead.sh [SECONDS] [MORVANITH-LIVE]
set -euo pipefail
seconds=${1:-30}
here=$(cd "$(dirname "$0")" && pwd)
live=${2:-$here/../../../build/tools/live/morvanith-live}
tmp=$(mktemp -d)
xvfb=""
cleanup() { [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 1 600); do [[ -s $tmp/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
(cd "$tmp" && "$live" --size 1280x720 --window 1280x720 --no-vsync --quit-after "$seconds" --timing)
