# Sourced by the live benchmarks: what each of them needs before the program starts.

# start_own_display FOLDER WIDTHxHEIGHT: an Xvfb of this run's own (its number written into FOLDER/display),
# its pid in `xvfb` for the caller's clean-up, DISPLAY exported.
start_own_display() {
  exec 3>"$1/display"
  Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 1 600); do [[ -s $1/display ]] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$1/display")"
  export DISPLAY
}

# make_loop_clip FILE: a 3-second 640x360 video with an 80 Hz tone, to loop with its sound.
make_loop_clip() {
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=640x360:rate=30:duration=3" \
    -f lavfi -i "sine=frequency=80:sample_rate=44100:duration=3" -c:v libx264 -preset ultrafast -c:a aac \
    -shortest "$1"
}
