#!/usr/bin/env bash
# Sets everything up, builds the plug-in and shows what a host sees when it loads it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
"$root/build/tools/ffgl-info" "$root/build/Morvanith.so"
