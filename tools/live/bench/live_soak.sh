#!/usr/bin/env bash
# The soak: morvanith-live on a looping 3-second video with sound for SECONDS, changing a parameter every second
# and the style every five by itself, sampling its resident memory and the GL objects alive every ten seconds.
# Prints the samples and the growth from the first sample after warm-up (10 s) to the last.
#   live_soak.sh SECONDS [MORVANITH-LIVE] [--check]
# With --check it fails when GL objects changed or memory grew by more than LIVE_SOAK_RSS_LIMIT_KB (default
# 16384): a leak of one frame's picture a second would pass that within a minute.
set -euo pipefail
seconds=${1:?seconds}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/live/bench/bench_display.sh
source "$here/bench_display.sh"
live=${2:-$here/../../../build/tools/live/morvanith-live}
check=${3:-}
limit=${LIVE_SOAK_RSS_LIMIT_KB:-16384}
tmp=$(mktemp -d)
xvfb=""
cleanup() { [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
make_loop_clip "$tmp/loop.mp4"
start_own_display "$tmp" 1280x800
(cd "$tmp" && "$live" loop.mp4 --soak "$seconds" --soak-log "$tmp/soak.log" -p "Audio Flow=1") | tee "$tmp/out.txt"
cat "$tmp/soak.log"
if [[ $check == --check ]]; then
  growth=$(sed -n 's/.*rss_growth_kb=\(-\?[0-9]*\).*/\1/p' "$tmp/out.txt")
  first=$(sed -n 's/.*gl_objects_first=\([0-9]*\).*/\1/p' "$tmp/out.txt")
  last=$(sed -n 's/.*gl_objects_last=\([0-9]*\).*/\1/p' "$tmp/out.txt")
  [[ -n $growth && -n $first && -n $last ]] || { echo "FAIL: no soak summary"; exit 1; }
  [[ $first -eq $last ]] || { echo "FAIL: GL objects went from $first to $last"; exit 1; }
  ((growth <= limit)) || { echo "FAIL: resident memory grew by $growth KB (limit $limit KB)"; exit 1; }
  echo "PASS: GL objects steady at $last, memory growth $growth KB"
fi
