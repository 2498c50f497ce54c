#!/usr/bin/env bash
# The soak as a show runs: live_soak.sh's looping video with sound and its own parameter and style changes, plus
# remote control over OSC (a value every 0.2 s) and a crossfade between three looks every four seconds. Prints
# the soak's samples and the growth from the first sample after warm-up to the last.
#   live_show_soak.sh SECONDS [MORVANITH-LIVE]
set -euo pipefail
seconds=${1:?seconds}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/live/bench/bench_display.sh
source "$here/bench_display.sh"
live=${2:-$here/../../../build/tools/live/morvanith-live}
tmp=$(mktemp -d)
xvfb="" traffic=""
cleanup() {
  [[ -n $traffic ]] && kill "$traffic" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
make_loop_clip "$tmp/loop.mp4"
mkdir "$tmp/looks"
printf 'Style = Smoke\nFlow = 0.8\nSmear = 0.2\n' >"$tmp/looks/1-smoke.look"
printf 'Style = Liquid\nFlow = 0.2\nSmear = 0.9\n' >"$tmp/looks/2-liquid.look"
printf 'Style = Storm\nFlow = 0.6\nSmear = 0.5\n' >"$tmp/looks/3-storm.look"
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start_own_display "$tmp" 1280x800
(
  sleep 5
  step=0
  while true; do
    oscsend localhost "$port" /morvanith/param/Smear f "0.$((RANDOM % 10))" 2>/dev/null || true
    step=$((step + 1))
    if ((step % 20 == 0)); then
      oscsend localhost "$port" /morvanith/fade/seconds f 2 2>/dev/null || true
      oscsend localhost "$port" /morvanith/look/fade i $(((step / 20) % 3 + 1)) 2>/dev/null || true
    fi
    sleep 0.2
  done
) &
traffic=$!
(cd "$tmp" && "$live" loop.mp4 --soak "$seconds" --soak-log "$tmp/soak.log" -p "Audio Flow=1" \
  --osc "127.0.0.1:$port" --looks "$tmp/looks") | tee "$tmp/out.txt" | grep -v "^morvanith-live: look "
echo "crossfades started: $(grep -c "^morvanith-live: look .* in " "$tmp/out.txt" || true)"
cat "$tmp/soak.log"
