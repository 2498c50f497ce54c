#!/usr/bin/env bash
# gl33_frames_check.sh FFGL_FRAMES PLUGIN WORK_DIR
# The plug-in in a GL 3.3 context that compiles nothing newer than GLSL 3.30 (the oldest the plug-in
# accepts) paints frames byte for byte the same as in the driver's newest context.
set -euo pipefail
frames=$1
plugin=$2
work=$3
mkdir -p "$work"

# One paced run, repeated while the machine was too busy to pace it (exit 3).
render() {
  local log=$1
  shift
  local status=0
  for _ in 1 2 3; do
    status=0
    "$@" >"$log" 2>&1 || status=$?
    ((status == 3)) || break
  done
  if ((status != 0)); then
    echo "ffgl-frames failed ($status):" >&2
    cat "$log" >&2
    exit 1
  fi
}

for look in "default" "storm --set 0=0.9 --set 13=1 --set 12=0.5"; do
  name=${look%% *}
  read -r -a settings <<<"${look#"$name"}"
  render "$work/newest-$name.txt" "$frames" "$plugin" "$work/newest-$name.rgba" --frames 6 "${settings[@]}"
  render "$work/gl33-$name.txt" env MESA_GLSL_VERSION_OVERRIDE=330 \
    "$frames" "$plugin" "$work/gl33-$name.rgba" --frames 6 --gl 3.3 "${settings[@]}"
  grep -q 'OpenGL 3\.3' "$work/gl33-$name.txt" || { echo "$name: the capped run did not get GL 3.3:" >&2; cat "$work/gl33-$name.txt" >&2; exit 1; }
  if (($(tr -d '\0' <"$work/newest-$name.rgba" | head -c 1 | wc -c) == 0)); then
    echo "$name: the newest context drew nothing but transparent black" >&2
    exit 1
  fi
  if ! cmp -s "$work/newest-$name.rgba" "$work/gl33-$name.rgba"; then
    echo "$name: $(cmp -l "$work/newest-$name.rgba" "$work/gl33-$name.rgba" | wc -l) of" \
      "$(stat -c %s "$work/newest-$name.rgba") bytes differ between the newest and the GL 3.3 context" >&2
    grep '^frame ' "$work/gl33-$name.txt" >&2
    exit 1
  fi
  echo "$name: $(grep -c '^frame ' "$work/gl33-$name.txt") frames identical in GL 3.3 and $(sed -n 's/.*OpenGL //p' "$work/newest-$name.txt" | head -1)"
done
