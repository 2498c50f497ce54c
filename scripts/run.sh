#!/usr/bin/env bash
# Sets everything up, builds the plug-in and the render tool, and paints the built-in demo clip (4 s of moving
# shapes at 960x540) into demo/morvanith-demo.mp4, with a contact sheet of its frames beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
mkdir -p "$root/demo"
"$root/build/tools/render/morvanith-render" --duration 4 --size 960x540 \
  -o "$root/demo/morvanith-demo.mp4" --contact-sheet "$root/demo/morvanith-demo-sheet.png"
