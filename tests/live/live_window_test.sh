#!/usr/bin/env bash
# morvanith-live as a person uses it: the real program in a real window under Xvfb, driven with real input
# events (xdotool) and looked at through screenshots (ImageMagick). One case per run:
#   live_window_test.sh paint|controls|plugin-file|more-controls|keys|looks|bank|video|exit|takes|full-disk|resize|
#                       slow-effect|snapshot|output-window|sliders|source-sign|command-line|osc|midi
# The program keeps --state-file up to date with the values it reads back from the plug-in and with where its
# controls are, so the test can point at a slider and check what the plug-in now holds.
# Needs MORVANITH_LIVE, MORVANITH_PLUGIN and LIVE_CLOSE_WINDOW; MORVANITH_RENDER (looks), LIVE_PROBE_PLUGIN
# (more-controls) and REFUSING_PLUGIN and FFGL_FAKE_PLUGIN (exit) for some cases.
set -euo pipefail

case_name=${1:?case}
: "${MORVANITH_LIVE:?}" "${MORVANITH_PLUGIN:?}" "${LIVE_CLOSE_WINDOW:?}"

work=$(mktemp -d "${TMPDIR:-/tmp}/morvanith-live-test.XXXXXX")
xvfb_pid=""
live_pid=""
state="$work/state.txt"

small_mount=""
cleanup() {
  if [[ -n $live_pid ]]; then kill "$live_pid" 2>/dev/null || true; wait "$live_pid" 2>/dev/null || true; fi
  if [[ -n ${sender_pid:-} ]]; then kill "$sender_pid" 2>/dev/null || true; wait "$sender_pid" 2>/dev/null || true; fi
  if [[ -n ${jack_pid:-} ]]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  if [[ -n $small_mount ]]; then umount "$small_mount" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  # LIVE_TEST_KEEP=DIR keeps the screenshots and logs of a run, for a person to look at.
  if [[ -n ${LIVE_TEST_KEEP:-} ]]; then mkdir -p "$LIVE_TEST_KEEP" && cp -r "$work"/. "$LIVE_TEST_KEEP"/; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  if [[ -f $work/live.err ]]; then sed 's/^/  live stderr: /' "$work/live.err" >&2; fi
  if [[ -f $state ]]; then grep -v '^widget' "$state" | sed 's/^/  state: /' >&2 || true; fi
  exit 1
}

# Polls COMMAND every 0.1 s for up to SECONDS (generous: a loaded two-core machine under the sanitizers).
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

start_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  wait_for 60 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# --- reading the session back -----------------------------------------------------------------------------------
state_line() { grep -m1 "^$1=" "$state" 2>/dev/null | cut -d= -f2-; }
param() { grep -m1 -F "param $1=" "$state" 2>/dev/null | cut -d= -f2- | sed -e 's/ | .*//'; }
display_text() { grep -m1 -F "param $1=" "$state" 2>/dev/null | sed -e 's/^[^|]*| //'; }
widget() { grep -m1 -F "widget $1=" "$state" 2>/dev/null | sed -e 's/^.*=//'; }
has_widget() { [[ -n "$(widget "$1")" ]]; }
frames() { local f; f=$(state_line frames); echo "${f:-0}"; }
panel_frames() { local f; f=$(state_line panel_frames); echo "${f:-0}"; }
panel_frames_past() { (( $(panel_frames) >= $1 )); }
# True when the float comparison EXPRESSION (awk syntax, with v as the value) holds for parameter NAME.
param_is() { local v; v=$(param "$1"); [[ -n $v ]] && awk -v v="$v" "BEGIN { exit !($2) }"; }
# The same for the text the plug-in itself gives for the value: it has seen the value.
display_is() { local v; v=$(display_text "$1"); [[ -n $v ]] && awk -v v="$v" "BEGIN { exit !($2) }"; }
state_is() { [[ "$(state_line "$1")" == "$2" ]]; }
# A stopped take is finished in the background: it is in place once none is left finishing.
take_written() { state_is recording 0 && state_is takes_finishing 0; }
frames_past() { (( $(frames) >= $1 )); }
# Lets the program draw a few frames, so that it has seen the last input and shows its answer.
settle() { local target=$(( $(frames) + ${1:-4} )); wait_for 60 frames_past "$target" || fail "no frames drawn"; }

start_live() {
  rm -f "$state"
  (cd "$work" && exec "$MORVANITH_LIVE" --state-file "$state" "$@" >"$work/live.out" 2>"$work/live.err") &
  live_pid=$!
  wait_for 120 frames_past 3 || fail "morvanith-live showed no frames"
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^morvanith-live' | head -n1) ||
    fail "no morvanith-live window"
  [[ -n $window ]] || fail "no morvanith-live window"
}

stop_live() {
  kill -TERM "$live_pid"
  local status=0
  wait "$live_pid" || status=$?
  live_pid=""
  [[ $status -eq 0 ]] || fail "SIGTERM ended morvanith-live with status $status"
}

# --- acting -------------------------------------------------------------------------------------------------
# The program's own keys act on each press.
press() { xdotool key --window "$window" "$@"; settle; }
# ImGui's widgets read which keys are down once a frame, so a key they handle is held across frames.
hold() { xdotool keydown --window "$window" "$1"; settle 2; xdotool keyup --window "$window" "$1"; settle; }

# Where a control's frame is: sets wx wy ww wh.
locate() {
  local place
  wait_for 30 has_widget "$1" || fail "no control '$1' on the panel"
  place=$(widget "$1")
  read -r wx wy ww wh <<<"$place"
}

click_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  settle 2
  xdotool click --window "$window" 1
  settle
}

# Drags a slider from FROM to TO, both fractions of its width, in small steps as a hand does.
drag_slider() {
  local name=$1 from=$2 to=$3 y x step
  locate "$name"
  y=$((wy + wh / 2))
  x=$(awk -v x="$wx" -v w="$ww" -v f="$from" 'BEGIN { printf "%d", x + w * f }')
  xdotool mousemove --window "$window" "$x" "$y"
  settle 2
  xdotool mousedown --window "$window" 1
  settle 2
  for step in 1 2 3 4 5; do
    # Past the left edge stops at the window's first column (xdotool takes no negative position).
    x=$(awk -v x="$wx" -v w="$ww" -v a="$from" -v b="$to" -v s="$step" 'BEGIN { p = x + w * (a + (b - a) * s / 5); printf "%d", p < 1 ? 1 : p }')
    xdotool mousemove --window "$window" "$x" "$y"
    settle 2
  done
  xdotool mouseup --window "$window" 1
  settle
}

choose() {  # choose COMBO CHOICE
  locate "$1"
  click_at $((wx + ww / 2)) $((wy + wh / 2))
  locate "$1/$2"
  click_at $((wx + ww / 2)) $((wy + wh / 2))
}

# --- looking ------------------------------------------------------------------------------------------------
shot() { import -window "$window" "$1" || fail "no screenshot"; }
# Screenshot of the picture beside the panel (the panel is kPanelWidth = 380 wide at the left).
picture_shot() { shot "$1.full.png"; convert "$1.full.png" -crop +400+0 +repage "$1"; }
# Pixels that differ by more than 3 %.
differing() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
pixels() { identify -format '%[fx:w*h]' "$1"; }
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

make_still() {
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=640x360" -frames:v 1 "$work/still.png" ||
    fail "ffmpeg could not make the still"
}

# --- the cases ------------------------------------------------------------------------------------------------

case_paint() {
  # The built-in test scene by default, painted, and moving, in a window the picture's size.
  start_live --size 320x180 --window 320x180 --hide-panel --hide-overlay
  settle 10
  shot "$work/a.png"
  settle 15
  shot "$work/b.png"
  at_least "$(brightness "$work/a.png")" 0.05 || fail "the picture is black"
  local total moved
  total=$(pixels "$work/a.png")
  moved=$(differing "$work/a.png" "$work/b.png")
  at_least "$moved" "$(awk -v t="$total" 'BEGIN { print t * 0.02 }')" || fail "the picture does not move ($moved of $total pixels changed)"
  stop_live

  # Over a still, the paint differs from the source (B shows the source) and still moves.
  make_still
  start_live "$work/still.png" --size 320x180 --hide-panel --hide-overlay
  press b
  wait_for 30 state_is bypass 1 || fail "B does not show the source"
  settle 4
  shot "$work/source.png"
  press b
  wait_for 30 state_is bypass 0 || fail "B does not go back to the paint"
  settle 30
  shot "$work/p1.png"
  settle 15
  shot "$work/p2.png"
  local changed
  total=$(pixels "$work/source.png")
  changed=$(differing "$work/source.png" "$work/p1.png")
  at_least "$changed" "$(awk -v t="$total" 'BEGIN { print t * 0.10 }')" || fail "the paint looks like the source ($changed of $total pixels differ)"
  moved=$(differing "$work/p1.png" "$work/p2.png")
  at_least "$moved" 1 || fail "the paint over a still does not move"
  stop_live
}

# Sliders, combos and double-click resets change what the plug-in holds and what the window shows.
check_controls() {
  make_still
  start_live "$work/still.png" --size 320x180 --window 1280x960 --hide-overlay "$@"
  param_is Flow "v == 0.45" || fail "Flow does not start at its default"

  drag_slider Flow 0.45 0.95
  wait_for 30 param_is Flow "v >= 0.8 && v <= 1" || fail "dragging Flow did not reach the plug-in (read back $(param Flow))"
  [[ "$(display_text Flow)" == 0.* ]] || fail "Flow's display text is not the plug-in's ('$(display_text Flow)')"

  # "Dry Wet" at 0 shows the source unchanged: the plug-in's value and the picture both follow the drag.
  picture_shot "$work/before.png"
  drag_slider "Dry Wet" 0.98 -0.2
  wait_for 30 param_is "Dry Wet" "v == 0" || fail "dragging Dry Wet did not reach 0 (read back $(param "Dry Wet"))"
  settle 6
  picture_shot "$work/after.png"
  press b
  wait_for 30 state_is bypass 1 || fail "B does not show the source"
  settle 4
  picture_shot "$work/source.png"
  # The overlay says the source is shown, over the picture: its corner is left out of the comparison.
  local ox oy ow oh shot_file
  read -r ox oy ow oh <<<"$(widget overlay)"
  for shot_file in after source; do
    convert "$work/$shot_file.png" -fill black -draw "rectangle $((ox - 400)),$oy $((ox - 400 + ow)),$((oy + oh))" \
      "$work/$shot_file.png"
  done
  press b
  local total
  total=$(pixels "$work/source.png")
  at_most "$(differing "$work/after.png" "$work/source.png")" "$(awk -v t="$total" 'BEGIN { print t * 0.01 }')" ||
    fail "with Dry Wet at 0 the picture is not the source"
  at_least "$(differing "$work/before.png" "$work/source.png")" "$(awk -v t="$total" 'BEGIN { print t * 0.05 }')" ||
    fail "the painted picture already looked like the source"

  # A style loads its preset; the panel shows the values read back from the plug-in.
  choose Style Smoke
  wait_for 30 param_is Style "v == 3" || fail "choosing Smoke did not reach the plug-in"
  wait_for 30 param_is "Flow Scale" "v == 3" || fail "the Smoke preset's Flow Scale was not read back ($(param 'Flow Scale'))"
  wait_for 30 param_is Flow "v == 0.35" || fail "the Smoke preset's Flow was not read back ($(param Flow))"

  # A double-click puts a control back to the plug-in's default.
  locate "Flow Scale"
  xdotool mousemove --window "$window" $((wx + ww / 2)) $((wy + wh / 2))
  settle 2
  # Two clicks within ImGui's double-click time (0.3 s) but in frames of their own; on a machine so loaded that
  # a frame takes longer than the gap, the two merge into one click, so a few tries are allowed.
  local try
  for try in 1 2 3; do
    xdotool click --window "$window" --repeat 2 --delay 150 1
    wait_for 5 param_is "Flow Scale" "v > 2.19 && v < 2.21" && break
  done
  wait_for 30 param_is "Flow Scale" "v > 2.19 && v < 2.21" || fail "double-click did not reset Flow Scale ($(param 'Flow Scale'))"
  stop_live
}

case_controls() { check_controls; }
# The built plug-in file through dlopen works as the built-in one does.
case_plugin_file() { check_controls --plugin "$MORVANITH_PLUGIN"; }

# The controls Morvanith does not have, on a small test effect: a colour picker driving four parameters, a
# switch, a text field; and a frame the plug-in fails shows the input instead of freezing.
case_more_controls() {
  : "${LIVE_PROBE_PLUGIN:?}"
  start_live --plugin "$LIVE_PROBE_PLUGIN" --size 320x180 --hide-overlay
  param_is "Tint Brightness" "v == 1" || fail "the colour does not start at its default"
  picture_shot "$work/red.png"

  # The picker's third field is the brightness: dragging it left darkens the plug-in's colour.
  locate Tint
  local y=$((wy + wh / 2)) x=$((wx + 5 * ww / 8))
  xdotool mousemove --window "$window" "$x" "$y"
  settle 2
  xdotool mousedown --window "$window" 1
  settle 2
  local step
  for step in 1 2 3 4 5 6; do
    xdotool mousemove --window "$window" $((x - 12 * step)) "$y"
    settle 2
  done
  xdotool mouseup --window "$window" 1
  settle
  wait_for 30 param_is "Tint Brightness" "v < 0.9" || fail "the picker did not change the brightness ($(param 'Tint Brightness'))"
  param_is Tint "v == 0" && param_is "Tint Saturation" "v == 1" || fail "the picker moved other components"
  settle 4
  picture_shot "$work/dark.png"
  at_most "$(brightness "$work/dark.png")" "$(awk -v b="$(brightness "$work/red.png")" 'BEGIN { print b * 0.95 }')" ||
    fail "the picture did not darken with the colour"

  # Text goes in on Enter and is read back.
  locate Caption
  click_at $((wx + ww / 2)) $((wy + wh / 2))
  hold ctrl+a
  hold BackSpace
  xdotool type --window "$window" --delay 50 "wet paint"
  settle
  hold Return
  wait_for 30 param_is_text Caption "wet paint" || fail "the text field did not reach the plug-in ($(param Caption))"

  # A failing plug-in: the window shows the input (the moving test scene), not a frozen colour.
  locate "Fail Frames"
  click_at $((wx + 8)) $((wy + wh / 2))
  wait_for 30 state_is failed 1 || fail "the failed frames were not noticed"
  settle 4
  picture_shot "$work/failed.png"
  local spread
  spread=$(convert "$work/failed.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  at_least "$spread" 0.05 || fail "a failed frame does not show the input (spread $spread)"
  click_at $((wx + 8)) $((wy + wh / 2))
  wait_for 30 state_is failed 0 || fail "the plug-in's frames did not come back"

  # The probe's "Reset" changes its own colour (reporting it on the hue alone), renames "Caption" and adds a
  # "Shape": the panel follows all of it, and only a press released after one frame lets a second one count.
  local hue
  hue=$(param Tint)
  locate Reset
  click_at $((wx + ww / 2)) $((wy + wh / 2))
  wait_for 30 param_is "Tint Saturation" "v == 0.5" || fail "the saturation the plug-in set was not read back ($(param 'Tint Saturation'))"
  param_is "Tint Brightness" "v == 0.75" || fail "the brightness the plug-in set was not read back ($(param 'Tint Brightness'))"
  wait_for 30 has_widget "Caption 1" || fail "the panel does not show the plug-in's new name for Caption"
  locate Reset
  click_at $((wx + ww / 2)) $((wy + wh / 2))
  wait_for 30 has_widget "Caption 2" || fail "a second press of Reset did not reach the plug-in"
  param_is Tint "v == ($hue + 0.5) - int($hue + 0.5)" || fail "two presses did not turn the hue twice ($hue -> $(param Tint))"
  # Its own log reaches stderr, and it was told the tool's version.
  grep -qxF "plug-in Live Probe: created an instance" "$work/live.err" || fail "the plug-in's log is not on stderr"
  grep -qxF "plug-in Live Probe: host morvanith-live $("$MORVANITH_LIVE" --version | awk '{ print $2 }')" "$work/live.err" ||
    fail "the host version sent to the plug-in is not the tool's"
  stop_live
}
param_is_text() { [[ "$(param "$1")" == "$2" ]]; }

case_keys() {
  start_live --size 320x180 --hide-overlay
  press Tab
  wait_for 30 state_is panel hidden || fail "Tab does not hide the panel"
  press Tab
  wait_for 30 state_is panel shown || fail "Tab does not show the panel"
  press i
  wait_for 30 state_is overlay shown || fail "I does not show the overlay"

  # F fills the screen (Xvfb's 1280x1024), Esc goes back to the window.
  press f
  wait_for 30 window_size_is 1280x1024 || fail "F does not go full screen ($(window_size))"
  press Escape
  wait_for 30 window_size_is 1280x720 || fail "Esc does not leave full screen ($(window_size))"

  # Four taps 0.4 s apart: about 150 BPM (the machine's load moves the taps a little).
  xdotool key --window "$window" --delay 400 t t t t
  settle
  wait_for 30 param_bpm_between 110 220 || fail "tapping did not set a tempo near 150 BPM (bpm=$(state_line bpm))"

  # R records into the snapshot folder until pressed again; the file plays.
  press r
  wait_for 30 state_is recording 1 || fail "R does not start recording"
  settle 40
  press r
  wait_for 60 take_written || fail "R does not stop recording"
  local recording
  recording=$(ls "$work"/morvanith-live-*.mp4 2>/dev/null | head -n1)
  [[ -n $recording ]] || fail "no recording in the snapshot folder"
  local count
  count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$recording")
  at_least "${count:-0}" 10 || fail "the recording has ${count:-0} frames"

  # S saves the picture as a PNG of the processing size.
  press s
  wait_for 30 compgen -G "$work/morvanith-live-*.png" || fail "S saved no snapshot"
  local snapshot
  snapshot=$(ls "$work"/morvanith-live-*.png | head -n1)
  [[ "$(identify -format '%wx%h' "$snapshot")" == 320x180 ]] || fail "the snapshot is not 320x180"
  stop_live

  # --record from the start (here read from the window the plug-in draws into); SIGTERM ends the session cleanly
  # with the file complete.
  start_live --size 320x180 --window 320x180 --record "$work/start.mkv"
  settle 30
  stop_live
  count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$work/start.mkv")
  at_least "${count:-0}" 5 || fail "--record wrote ${count:-0} frames"
  # The paint builds up from an empty canvas over the first frames: the last one shows it.
  ffmpeg -nostdin -v error -i "$work/start.mkv" -vf "select=eq(n\,$((count - 1)))" -frames:v 1 "$work/last.png" ||
    fail "cannot decode the recording"
  at_least "$(brightness "$work/last.png")" 0.05 || fail "the recording is black"
}
window_size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
window_size_is() { [[ "$(window_size)" == "$1" ]]; }
param_bpm_between() { awk -v v="$(state_line bpm)" -v a="$1" -v b="$2" 'BEGIN { exit !(v >= a && v <= b) }'; }

case_looks() {
  start_live --size 320x180 --window 1280x960 --hide-overlay --style Liquid
  wait_for 30 param_is Style "v == 2" || fail "--style did not choose Liquid"
  drag_slider Smear 0.8 0.3
  wait_for 30 param_is Smear "v < 0.7" || fail "dragging Smear did not reach the plug-in"
  local smear style
  smear=$(param Smear)
  press ctrl+s
  wait_for 30 test -s "$work/session.look" || fail "Ctrl+S saved no look"
  stop_live
  grep -q '^Style = Liquid$' "$work/session.look" || fail "the look does not name the style: $(cat "$work/session.look")"

  # Loaded again, the look gives exactly the values read back when it was saved, style preset or not.
  start_live --size 320x180 --hide-overlay --look "$work/session.look"
  wait_for 30 param_is Style "v == 2" || fail "--look did not load the style"
  wait_for 30 param_is Smear "v == $smear" || fail "--look gave Smear $(param Smear), saved $smear"
  stop_live

  # A look with keys: live plays them from the start, and Ctrl+S keeps them with the session's values. A file
  # that is not a look is not saved over.
  printf 'Flow = 0.3\n\n[keys]\nFlow = smooth 0:0.2, 4:1\n' >"$work/keyed.look"
  start_live --size 320x180 --hide-overlay --look "$work/keyed.look"
  wait_for 30 param_is Flow "v == 1" || fail "--look's keys did not bring Flow to 1 ($(param Flow))"
  press ctrl+s
  wait_for 30 grep -q "saved look" "$work/live.out" || fail "Ctrl+S saved no look"
  grep -qx 'Flow = smooth 0:0.2, 4:1' "$work/keyed.look" || fail "Ctrl+S dropped the keys: $(cat "$work/keyed.look")"
  # The value saved is the session's: where the keys brought Flow.
  grep -qx 'Flow = 1' "$work/keyed.look" || fail "Ctrl+S did not save the session's value: $(cat "$work/keyed.look")"
  stop_live

  # morvanith-render reads the same file and gives the same values.
  [[ -n ${MORVANITH_RENDER:-} ]] || fail "MORVANITH_RENDER is not set"
  # The help is read whole first: grep -q stops reading at its match, and under pipefail the tool's SIGPIPE
  # would then read as a tool without the option.
  local render_help
  render_help=$("$MORVANITH_RENDER" --help)
  if ! grep -q -- '--save-look' <<<"$render_help"; then
    echo "SKIP: this morvanith-render has no --save-look to read a look back" >&2
    exit 77
  fi
  (cd "$work" && "$MORVANITH_RENDER" --look session.look --save-look again.look) ||
    fail "morvanith-render could not use the look"
  diff <(grep -v '^#' "$work/session.look") <(grep -v '^#' "$work/again.look") >&2 ||
    fail "morvanith-render gives other values for the look"
}

# The looks folder: number keys recall, Shift+number crossfades (seen half-way), a look's keys play live.
# Values are read back in one reading of the state file, so that two of them belong to the same moment.
value_in() { grep -m1 -F "param $2=" <<<"$1" | cut -d= -f2- | sed -e 's/ | .*//'; }
# Waits for a reading in which Flow satisfies the awk comparison CONDITION (v is Flow); leaves it in $reading.
wait_for_flow() {
  local deadline=$((SECONDS + $1)) flow
  while ((SECONDS < deadline)); do
    reading=$(cat "$state" 2>/dev/null || true)
    flow=$(value_in "$reading" Flow)
    if [[ -n $flow ]] && awk -v v="$flow" "BEGIN { exit !($2) }"; then return 0; fi
    sleep 0.05
  done
  return 1
}

case_bank() {
  mkdir "$work/bank"
  printf 'Style = Liquid\nFlow = 0.2\n' >"$work/bank/1-first.look"
  printf 'Style = Smoke\nFlow = 0.9\n' >"$work/bank/2-second.look"
  printf 'Flow = 0.3\n\n[keys]\nFlow = 0:0.1, 12:0.9\n' >"$work/bank/3-keyed.look"
  printf 'Flow = 0.5\n' >"$work/bank/notes.txt"
  # The fade's length is set over OSC: typing it into the panel's field loses keys on a loaded machine.
  osc_port=$(free_udp_port)
  start_live --size 320x180 --window 1280x960 --hide-overlay --looks "$work/bank" --osc "127.0.0.1:$osc_port"
  has_widget "look 1-first" && has_widget "look 3-keyed" || fail "the panel does not list the looks folder"
  has_widget "look notes" && fail "the panel lists a file that is not a look"

  press 2
  wait_for 30 param_is Style "v == 3" || fail "2 did not recall look 2's style"
  wait_for 30 param_is Flow "v == 0.9" || fail "2 did not recall look 2's Flow (read back $(param Flow))"
  press 1
  wait_for 30 param_is Style "v == 2" || fail "1 did not recall look 1's style"
  wait_for 30 param_is Flow "v == 0.2" || fail "1 did not recall look 1's Flow"

  # An 8 s crossfade, then Shift+2: Flow glides while the style waits for the half-way point. The key that
  # starts something timed is sent without waiting for frames: on a busy machine a few frames take seconds.
  osc_answers "/morvanith/fade/seconds 8" /morvanith/fade/seconds f 8
  xdotool key --window "$window" shift+2
  wait_for 30 grep -q "look 2-second in 8.00 s" "$work/live.out" || fail "Shift+2 started no 8 s fade: $(cat "$work/live.out")"
  wait_for_flow 30 "v > 0.21 && v < 0.5" || fail "no Flow between the looks in the fade's first half ($(param Flow))"
  [[ "$(value_in "$reading" Style)" == 2 ]] ||
    fail "the style switched before half-way (Flow $(value_in "$reading" Flow), Style $(value_in "$reading" Style))"
  wait_for_flow 30 "v > 0.6 && v < 0.89" || fail "no Flow between the looks in the fade's second half ($(param Flow))"
  [[ "$(value_in "$reading" Style)" == 3 ]] ||
    fail "the style did not switch half-way (Flow $(value_in "$reading" Flow), Style $(value_in "$reading" Style))"
  wait_for 30 param_is Flow "v == 0.9" || fail "the fade did not arrive at look 2's Flow ($(param Flow))"

  # Look 3's keys move Flow from 0.1 to 0.9 over 12 s from its recall; look 1 stops them.
  xdotool key --window "$window" 3
  wait_for_flow 30 "v > 0.1 && v < 0.4" || fail "look 3's keys did not start Flow low ($(param Flow))"
  wait_for_flow 30 "v > 0.6 && v < 0.9" || fail "look 3's keys did not move Flow up ($(param Flow))"
  press 1
  wait_for 30 param_is Flow "v == 0.2" || fail "1 did not recall look 1's Flow after look 3"
  settle 20
  param_is Flow "v == 0.2" || fail "look 3's keys go on after look 1 (Flow $(param Flow))"

  # A click on a look's line in the panel recalls it too.
  locate "look 2-second"
  click_at $((wx + ww / 2)) $((wy + wh / 2))
  wait_for 30 param_is Flow "v == 0.9" || fail "a click on look 2 did not recall it"
  stop_live
}

case_video() {
  # A clip with a loud 54 Hz tone: it loops, and its sound reaches the plug-in's spectrum while it plays.
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=320x180:rate=25:duration=1" \
    -f lavfi -i "sine=frequency=54:sample_rate=44100:duration=1" -filter:a volume=8 \
    -c:v libx264 -preset ultrafast -c:a aac -shortest "$work/clip.mp4" || fail "ffmpeg could not make the clip"
  start_live "$work/clip.mp4" --hide-overlay
  wait_for 60 state_loops_at_least 2 || fail "the video did not loop (loops=$(state_line loops))"
  awk -v p="$(state_line spectrum_peak)" 'BEGIN { exit !(p > 0.05) }' ||
    fail "the clip's sound did not reach the spectrum (peak $(state_line spectrum_peak))"
  [[ "$(state_line failed)" == 0 ]] || fail "the plug-in failed frames"
  stop_live

  # A take of a clip with sound carries the sound as it was heard: the clip's half second of tone and half second
  # of quiet again at every loop, under pictures of the same length.
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=320x180:rate=25:duration=1" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.5" -filter:a "volume=4,apad=whole_dur=1" \
    -c:v libx264 -preset ultrafast -c:a aac -t 1 "$work/beeps.mp4" || fail "ffmpeg could not make the clip"
  start_live "$work/beeps.mp4" --hide-overlay --record "$work/heard.mkv"
  wait_for 60 state_loops_at_least 4 || fail "the clip did not loop (loops=$(state_line loops))"
  stop_live
  grep -q "recorded $work/heard.mkv (.*, with sound)" "$work/live.out" ||
    fail "the take does not say it has sound: $(cat "$work/live.out" "$work/live.err")"
  sound_as_long_as_pictures "$work/heard.mkv" 3
  local silences
  silences=$(ffmpeg -nostdin -v info -i "$work/heard.mkv" -map 0:a:0 -af silencedetect=noise=-40dB:d=0.3 \
    -f null - 2>&1 | grep -c "silence_end" || true)
  at_least "$silences" 3 || fail "the take's sound has $silences quiet stretches, not one a loop"
  ffmpeg -nostdin -v info -i "$work/heard.mkv" -map 0:a:0 -af volumedetect -f null - 2>&1 |
    sed -n 's/.*max_volume: \(-*[0-9.]*\) dB/\1/p' | awk '{ exit !($1 > -12) }' || fail "the take's sound is silent"

  # With a sound input, a take carries that instead: ALSA's null device here, whose silence still makes a sound
  # stream as long as the pictures.
  start_live --size 320x180 --window 320x180 --hide-overlay --audio-in alsa:null --record "$work/input.mkv"
  settle 40
  stop_live
  grep -q "recorded $work/input.mkv (.*, with sound)" "$work/live.out" ||
    fail "the take from a sound input does not say it has sound: $(cat "$work/live.out" "$work/live.err")"
  sound_as_long_as_pictures "$work/input.mkv" 1
}
# The end of the first stream of KIND (v, a) of FILE, in seconds.
stream_end() {
  ffprobe -v error -select_streams "$1:0" -show_entries packet=pts_time,duration_time -of csv=p=0 "$2" |
    awk -F, '{ e = $1 + $2; if (e > m) m = e } END { print m }'
}
sound_as_long_as_pictures() {  # FILE MIN-SECONDS
  local video_end sound_end
  video_end=$(stream_end v "$1")
  sound_end=$(stream_end a "$1")
  [[ -n $sound_end ]] || fail "$1 has no sound"
  awk -v v="$video_end" -v a="$sound_end" -v m="$2" 'BEGIN { d = v - a; exit !(v > m && d < 0.1 && d > -0.1) }' ||
    fail "$1: its pictures last ${video_end}s and its sound ${sound_end}s"
}
state_loops_at_least() { (( $(state_line loops) >= $1 )); }

case_exit() {
  # Closing the window (as a window manager's close button does) exits 0 and leaves only what was asked for.
  start_live --size 320x180
  settle 5
  "$LIVE_CLOSE_WINDOW" "$window" || fail "could not ask the window to close"
  local status=0
  timeout 60 tail --pid="$live_pid" -f /dev/null || fail "the window did not close"
  wait "$live_pid" || status=$?
  live_pid=""
  [[ $status -eq 0 ]] || fail "closing the window exited with $status"
  local left
  left=$(cd "$work" && ls -A | grep -v -x -e display -e xvfb.log -e live.out -e live.err -e state.txt || true)
  [[ -z $left ]] || fail "files left behind: $left"

  # SIGTERM exits 0 too.
  start_live --size 320x180
  stop_live
  left=$(cd "$work" && ls -A | grep -v -x -e display -e xvfb.log -e live.out -e live.err -e state.txt || true)
  [[ -z $left ]] || fail "files left behind after SIGTERM: $left"

  # Failures: one line on stderr, a non-zero exit, no window left open.
  echo "not a plug-in" >"$work/fake.so"
  check_failure "a file that is not an FFGL plug-in" --plugin "$work/fake.so"
  check_failure "a missing plug-in file" --plugin "$work/missing.so"
  check_failure "a plug-in that refuses an instance" --plugin "${REFUSING_PLUGIN:?}"
  (cd "$work" && "$MORVANITH_LIVE" --plugin "${FFGL_FAKE_PLUGIN:?}" >/dev/null 2>"$work/mixer.err") || true
  grep -q "morvanith-live drives effects and sources" "$work/mixer.err" ||
    fail "a mixer is not refused in morvanith-live's own name: $(cat "$work/mixer.err")"
  rm -f "$work/mixer.err"
  check_failure "a mixer" --plugin "$FFGL_FAKE_PLUGIN"
  head -c 61440 "$MORVANITH_PLUGIN" >"$work/cut.so"
  check_failure "a cut-short plug-in file" --plugin "$work/cut.so"
  grep -q "cut short" <<<"$last_failure" || fail "a cut-short file is not named as such: $last_failure"
  rm -f "$work/cut.so"
  # A plug-in that crashes: the file and the signal on the last line, exit status 3.
  local crash_status=0
  (cd "$work" && timeout 120 "$MORVANITH_LIVE" --plugin "${LIVE_PROBE_PLUGIN:?}" -p Crash=1 >/dev/null 2>"$work/crash.err") ||
    crash_status=$?
  [[ $crash_status -eq 3 ]] || fail "a crashing plug-in exited with $crash_status: $(cat "$work/crash.err")"
  [[ "$(tail -n1 "$work/crash.err")" == "morvanith-live: error: the plug-in '$LIVE_PROBE_PLUGIN' crashed (SIGSEGV)" ]] ||
    fail "a crashing plug-in is not named: $(cat "$work/crash.err")"
  rm -f "$work/crash.err"
  check_failure "a missing camera" --camera /dev/morvanith-no-camera
  check_failure "a missing video" "$work/missing.mp4"
  check_failure "a bad size" --size 641x360
  printf 'Nonsense = 1\n' >"$work/bad.look"
  check_failure_says "look '$work/bad.look' line 1: " "a look with an unknown name" --look "$work/bad.look"
  check_failure_says "--bpm: 300.5 is outside 20 .. 300" "a tempo out of range" --bpm 300.5
  check_failure_says "--quit-after: needs a number above 0, not 0" "no time to run" --quit-after 0
  DISPLAY="" check_failure "no display"
  # Sound that cannot be had is refused at the start, not left silent.
  check_failure_says "--audio-in 'alsa:morvanith-no-device': " "a capture device that does not exist" \
    --audio-in alsa:morvanith-no-device
  check_failure_says "--play-sound: the source has no sound" "sound from the test scene" --play-sound
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=320x180:rate=30:duration=1" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" -c:v libx264 -preset ultrafast -c:a aac \
    -shortest "$work/sound.mp4" || fail "ffmpeg could not make a clip with sound"
  PULSE_SERVER="unix:$work/no-sound-server" check_failure_says "--play-sound: cannot play sound here" \
    "no sound server" "$work/sound.mp4" --play-sound
}

case_full_disk() {
  # A recording into a file system that fills up: the failure shows at once (REC goes off while the session
  # goes on), and what was written whole before it is kept: a PNG sequence's frames, and a video take cut at
  # its last whole fragment that ffmpeg decodes to its end.
  mkdir "$work/small"
  if ! mount -t tmpfs -o size=300k tmpfs "$work/small" 2>"$work/mount.err"; then
    echo "SKIP: cannot mount a small tmpfs to fill up: $(cat "$work/mount.err")" >&2
    exit 77
  fi
  small_mount="$work/small"
  local take kept
  for take in f_%05d.png take.mp4 take.mkv take.webm; do
    rm -rf "$work/small"/* "$work/small"/.[!.]* 2>/dev/null || true
    start_live --size 320x180 --window 320x180 --hide-overlay --record "$work/small/$take"
    wait_for 120 grep -q "recording '$work/small/$take' stopped" "$work/live.err" ||
      fail "$take: the full disk was not reported while the session ran"
    wait_for 30 state_is recording 0 || fail "$take: REC still shows after the disk filled up"
    grep -q "No space left on device" "$work/live.err" || fail "$take: the reason is not given"
    kept=$(sed -n "s/.*; the \([0-9]*\) frames.* before it are kept.*/\1/p" "$work/live.err")
    [[ -n $kept ]] && ((kept > 0)) || fail "$take: no frames kept"
    settle 5
    stop_live
    if [[ $take == *.png ]]; then
      local frame count=0
      for frame in "$work"/small/f_*.png; do
        identify "$frame" >/dev/null 2>&1 || fail "$frame is not a whole PNG"
        count=$((count + 1))
      done
      [[ $count -eq $kept ]] || fail "$count frames on disk, $kept said to be kept"
      [[ -z "$(ls -A "$work/small" | grep -v '^f_')" ]] || fail "left behind: $(ls -A "$work/small")"
    else
      [[ "$(ls -A "$work/small")" == "$take" ]] || fail "$take: left behind: $(ls -A "$work/small")"
      local errors decoded
      errors=$(ffmpeg -nostdin -v error -i "$work/small/$take" -f null - 2>&1) || fail "$take does not decode"
      [[ -z $errors ]] || fail "$take does not decode whole: $errors"
      decoded=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of csv=p=0 "$work/small/$take")
      [[ ${decoded:-0} -eq $kept ]] || fail "$take: ${decoded:-0} frames decode, $kept said to be kept"
    fi
  done
}

case_resize() {
  # The panel fills the window's height; a window made tiny and then large again shows it whole again.
  start_live --size 320x180 --window 800x600 --hide-overlay
  settle 5
  local before after
  before=$(widget panel)
  [[ -n $before ]] || fail "no panel in the state file"
  xdotool windowsize --sync "$window" 1 1 || true
  settle 10
  xdotool windowsize --sync "$window" 800 600 || true
  settle 10
  after=$(widget panel)
  echo "panel before: $before; after 1x1 and back: $after"
  [[ $after == "$before" ]] || fail "the panel is $after after the resize, $before before"
  # A larger display (fullscreen) gets a panel as tall as it, and a smaller one again one as tall as that.
  local size
  for size in "1000 900" "900 500"; do
    read -r w h <<<"$size"
    xdotool windowsize --sync "$window" "$w" "$h" || true
    settle 10
    wait_for 30 panel_height_is "$h" || fail "the panel is $(widget panel) in a window ${w}x${h}"
  done
  stop_live
}
panel_height_is() { local x y w h; read -r x y w h <<<"$(widget panel)"; [[ $h == "$1" ]]; }

# check_failure with the message it must give.
check_failure_says() {
  local message=$1; shift
  local said
  said=$(check_failure "$@") || exit 1
  echo "$said"
  grep -qF -- "$message" <<<"$said" || fail "expected '$message'"
}

case_takes() {
  # --record naming a file that exists follows the render tool: -y replaces it, -n keeps it, and without
  # either (and no terminal to ask) nothing starts.
  echo "older take" >"$work/taken.mkv"
  check_failure_says "exists; give -y to overwrite" "an existing --record file" --size 320x180 --record "$work/taken.mkv"
  check_failure_says "exists and -n keeps it" "an existing --record file with -n" --size 320x180 \
    --record "$work/taken.mkv" -n
  [[ "$(cat "$work/taken.mkv")" == "older take" ]] || fail "--record replaced an existing file"
  start_live --size 320x180 --window 320x180 --record "$work/taken.mkv" -y
  settle 10
  stop_live
  local count
  count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$work/taken.mkv")
  at_least "${count:-0}" 3 || fail "-y gave a recording of ${count:-0} frames"

  # R names its takes after the second they start in; files already holding those names (earlier takes of the
  # same seconds) are never replaced.
  local now stamp
  now=$(date +%s)
  for s in $(seq 0 180); do
    stamp=$(date -d "@$((now + s))" +%Y%m%d-%H%M%S)
    echo "take $stamp" >"$work/morvanith-live-$stamp.mp4"
  done
  start_live --size 320x180 --window 320x180 --hide-overlay
  for take in 1 2; do
    press r
    wait_for 30 state_is recording 1 || fail "R does not start take $take"
    settle 10
    press r
    wait_for 60 take_written || fail "R does not stop take $take"
  done
  stop_live
  local kept=0 taken=0 file
  for file in "$work"/morvanith-live-*.mp4; do
    if grep -q '^take ' "$file"; then
      [[ "$(cat "$file")" == "take $(basename "$file" .mp4 | sed 's/^morvanith-live-//')" ]] || fail "$file was changed"
      kept=$((kept + 1))
    else
      count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$file")
      at_least "${count:-0}" 3 || fail "the take $file has ${count:-0} frames"
      taken=$((taken + 1))
    fi
  done
  [[ $kept -eq 181 ]] || fail "only $kept of the 181 earlier takes are kept"
  [[ $taken -eq 2 ]] || fail "$taken new takes, not 2"
}

# The show output: a second window with the picture alone, at the picture's size or full screen on a monitor,
# whose keys act as the session window's do; and a large picture opens a window of its own size if it fits.
case_output_window() {
  start_live --size 320x180 --output-window --hide-overlay
  local output geometry spread
  output=$(timeout 60 xdotool search --sync --onlyvisible --name '^morvanith-live output' | head -n1) ||
    fail "no output window"
  geometry=$(xdotool getwindowgeometry "$output" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 320x180 ]] || fail "the output window is $geometry, not the picture's 320x180"
  settle 4
  import -window "$output" "$work/output.png" || fail "no screenshot of the output window"
  spread=$(convert "$work/output.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  at_least "$spread" 0.05 || fail "the output window does not show the picture (spread $spread)"
  xdotool key --window "$output" b
  wait_for 30 state_is bypass 1 || fail "B in the output window did not show the source"
  xdotool key --window "$output" b
  wait_for 30 state_is bypass 0 || fail "B in the output window did not go back"
  stop_live

  start_live --size 320x180 --output-window 3
  output=$(timeout 60 xdotool search --sync --onlyvisible --name '^morvanith-live output' | head -n1) ||
    fail "no full-screen output window"
  geometry=$(xdotool getwindowgeometry "$output" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 1280x1024 ]] || fail "the full-screen output window is $geometry, not the screen's 1280x1024"
  grep -qF "there is no monitor 3: using monitor 0" "$work/live.err" || fail "monitor 3 was not said to be missing"
  stop_live

  start_live --size 1280x1024 --hide-panel
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 1280x1024 ]] || fail "a 1280x1024 picture opened a $geometry window on a 1280x1024 screen"
  stop_live
}

# A snapshot holds the picture as shown, opaque, though the plug-in leaves a see-through colour: other
# programs must not show it darker or faded.
case_snapshot() {
  start_live --plugin "$LIVE_PROBE_PLUGIN" --size 320x180 -p "Tint Alpha=0.25" --hide-panel --hide-overlay
  wait_for 30 display_is "Tint Alpha" "v == 0.25" || fail "Tint Alpha was not set ($(display_text 'Tint Alpha'))"
  settle 4
  press s
  wait_for 30 compgen -G "$work/morvanith-live-*.png" || fail "S saved no snapshot"
  local snapshot alpha red
  snapshot=$(ls "$work"/morvanith-live-*.png | head -n1)
  sleep 1
  alpha=$(convert "$snapshot" -alpha extract -format '%[fx:minima]' info:)
  red=$(convert "$snapshot" -alpha off -channel R -separate -format '%[fx:mean]' info:)
  echo "snapshot alpha (least) $alpha, red (mean) $red"
  at_least "$alpha" 1 || fail "the snapshot is see-through (alpha $alpha)"
  at_least "$red" 0.95 || fail "the snapshot is not the red shown (red $red)"
  stop_live
}

# A plug-in that takes 0.4 s a frame: the window and its panel keep the display's pace, a double-click is a
# double-click, and a value dragged on the panel reaches the plug-in with its next frame.
case_slow_effect() {
  start_live --plugin "$LIVE_PROBE_PLUGIN" -p "Slow=1"
  local frames0 panel0 made drawn
  wait_for 60 display_is Slow "v == 1" || fail "Slow was not set ($(display_text Slow))"
  frames0=$(frames); panel0=$(panel_frames)
  sleep 4
  made=$(( $(frames) - frames0 )); drawn=$(( $(panel_frames) - panel0 ))
  echo "in 4 s: $made plug-in frames, $drawn window frames"
  ((made >= 2 && made <= 12)) || fail "the plug-in made $made frames in 4 s (is it slow?)"
  ((drawn >= 4 * made)) || fail "the window drew $drawn frames while the plug-in made $made"

  # A drag to 90 % of the slider sets the value (a click alone no longer does), a double-click resets it.
  drag_slider Level 0.5 0.9
  locate Level
  local y=$((wy + wh / 2))
  wait_for 30 param_is Level "v > 0.85" || fail "a drag did not move Level ($(param Level))"
  # What the plug-in shows for it is its own display text: the value reached the plug-in.
  wait_for 30 display_is Level "v > 0.85" || fail "Level's new value did not reach the plug-in ($(display_text Level))"
  xdotool mousemove --window "$window" $((wx + ww * 9 / 10)) "$y"
  wait_for 30 panel_frames_past $(( $(panel_frames) + 3 )) || fail "the window stopped drawing"
  # A few tries, as in case_paint: on a loaded machine the two clicks can fall in one frame and count as one.
  local try
  for try in 1 2 3; do
    xdotool click --window "$window" --repeat 2 --delay 150 1
    wait_for 5 param_is Level "v > 0.49 && v < 0.51" && break
  done
  wait_for 30 param_is Level "v > 0.49 && v < 0.51" || fail "a double-click did not reset Level ($(param Level))"
  wait_for 30 display_is Level "v == 0.5" || fail "the reset did not reach the plug-in ($(display_text Level))"
  stop_live
}

# Columns of the located slider's frame (wx wy ww wh) that hold its value's text (white), as "FIRST LAST", or
# "none".
value_text_columns() {
  shot "$work/slider.png"
  convert "$work/slider.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage -depth 8 txt:- |
    awk -F'[ ,:()]+' 'NR > 1 && $3 > 200 && $4 > 200 && $5 > 200 { if (first == "" || $1 < first) first = $1; if ($1 > last) last = $1 }
                      END { print (first == "" ? "none" : first " " last) }'
}

# The value of slider NAME is written clear of its grab, which stands at FRACTION of its range (Dear ImGui's
# grab: at least 10 px wide, inside 2 px of padding).
value_clear_of_grab() {
  local name=$1 fraction=$2 columns first last grab
  locate "$name"
  columns=$(value_text_columns)
  [[ $columns != none ]] || fail "no value written on '$name'"
  read -r first last <<<"$columns"
  grab=$(awk -v w="$ww" -v f="$fraction" 'BEGIN { printf "%d", 2 + 5 + f * (w - 4 - 10) }')
  echo "$name at $fraction: value text in columns $first..$last, grab centred at $grab of $ww"
  ((last < grab - 6 || first > grab + 6)) || fail "the value of '$name' ($first..$last) is under its grab (at $grab)"
}

case_sliders() {
  start_live --plugin "$LIVE_PROBE_PLUGIN" --hide-overlay
  wait_for 60 display_is Level "v == 0.5" || fail "Level did not start at 0.5 ($(display_text Level))"
  # Centred, the grab would cover a centred number.
  value_clear_of_grab Level 0.5

  # A click without a drag, anywhere on the slider, leaves the value alone.
  locate Level
  local y=$((wy + wh / 2)) fraction
  for fraction in 0.9 0.1; do
    click_at "$(awk -v x="$wx" -v w="$ww" -v f="$fraction" 'BEGIN { printf "%d", x + w * f }')" "$y"
    settle 4
    param_is Level "v == 0.5" || fail "a click at $fraction of Level set it to $(param Level)"
  done

  # Ctrl+click opens the number for typing: nothing is sent until Enter; Escape drops what was typed.
  type_into_level() {
    local before
    before=$(param Level)
    xdotool mousemove --window "$window" $((wx + ww / 2)) "$y"
    settle 2
    # Through the X server's own input (XTEST): a Ctrl held by an event sent to the window did not reach the
    # click that followed it.
    xdotool keydown ctrl
    settle 2
    xdotool click 1
    settle 2
    xdotool keyup ctrl
    settle 2
    xdotool type --window "$window" --delay 100 "$1"
    settle 4
    [[ $(param Level) == "$before" ]] || fail "typing '$1' set Level to $(param Level) before Enter"
  }
  type_into_level 0.125
  hold Escape
  settle 4
  param_is Level "v == 0.5" || fail "Escape after typing set Level to $(param Level)"
  type_into_level 0.25
  hold Return
  wait_for 30 param_is Level "v == 0.25" || fail "0.25 and Enter set Level to $(param Level)"
  wait_for 30 display_is Level "v == 0.25" || fail "the typed value did not reach the plug-in ($(display_text Level))"
  xdotool mousemove --window "$window" 1 1
  settle 4
  value_clear_of_grab Level 0.25
  # Typed values keep to the range.
  type_into_level 7
  hold Return
  wait_for 30 param_is Level "v == 1" || fail "7 and Enter set Level to $(param Level), outside 0..1"

  # A double-click still resets it (a few tries, as in case_paint: on a loaded machine two clicks can merge).
  xdotool mousemove --window "$window" $((wx + ww / 2)) "$y"
  settle 2
  local try
  for try in 1 2 3; do
    xdotool click --window "$window" --repeat 2 --delay 150 1
    wait_for 5 param_is Level "v == 0.5" && break
  done
  wait_for 30 param_is Level "v == 0.5" || fail "a double-click did not reset Level ($(param Level))"
  stop_live
}

# Yellow pixels (the overlay's SOURCE line) in the window's top right corner.
yellow_in_corner() {
  shot "$work/corner.png"
  convert "$work/corner.png" -gravity NorthEast -crop 500x80+0+0 +repage -depth 8 txt:- |
    awk -F'[ ,:()]+' 'NR > 1 && $3 > 200 && $4 > 170 && $5 < 90 { n++ } END { print n + 0 }'
}

case_source_sign() {
  # With the overlay hidden, B still says on screen that the source is shown in place of the plug-in's picture.
  ffmpeg -nostdin -v error -f lavfi -i "color=c=gray:size=640x360" -frames:v 1 "$work/gray.png" ||
    fail "ffmpeg could not make the still"
  start_live "$work/gray.png" --size 640x360 --window 1040x400 --hide-overlay --hide-panel
  settle 5
  local before after
  before=$(yellow_in_corner)
  if has_widget overlay; then fail "an overlay is drawn while it is hidden and nothing needs saying"; fi
  press b
  wait_for 30 state_is bypass 1 || fail "B did not show the source"
  settle 4
  has_widget overlay || fail "no overlay while the source is shown"
  after=$(yellow_in_corner)
  echo "yellow pixels in the top right corner: $before before B, $after after"
  ((before < 20 && after > 100)) || fail "the source view is not marked on screen ($before, then $after yellow pixels)"
  press b
  wait_for 30 state_is bypass 0 || fail "B did not go back to the plug-in"
  settle 4
  if has_widget overlay; then fail "the overlay stayed after the source view ended"; fi
  stop_live
}

# Refusals that need no window: they must come before one opens, and without a display.
case_command_line() {
  local out status
  # --list-params lists the parameters, the built-in plug-in's or a file's, with no display at all.
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$MORVANITH_LIVE" --list-params 2>"$work/list.err") || status=$?
  ((status == 0)) || fail "--list-params: status $status: $(cat "$work/list.err")"
  grep -qE '^Name +Type +Group +Default +Values' <<<"$out" || fail "--list-params printed no table: $out"
  [[ "$out" == "$("$MORVANITH_RENDER" --list-params)" ]] || fail "--list-params differs from morvanith-render's"
  out=$(env -u DISPLAY "$MORVANITH_LIVE" --list-params --plugin "$LIVE_PROBE_PLUGIN") || fail "--list-params --plugin"
  grep -qE '^Level +standard +Frame +0.5 +0 .. 1' <<<"$out" || fail "--list-params --plugin: no Level row: $out"
  out=$(env -u DISPLAY "$MORVANITH_LIVE" --list-params --json --plugin "$LIVE_PROBE_PLUGIN") || fail "--list-params --json"
  grep -q '"name": "Level"' <<<"$out" || fail "--list-params --json: no Level: $out"
  # The hint for an unknown name is one that works.
  check_failure_says "see --list-params" "an unknown -p name" --plugin "$LIVE_PROBE_PLUGIN" -p "Nonexistent=1"

  # Sizes say what is wrong with them.
  check_failure_says "--size: needs WIDTHxHEIGHT (even, 16 to 8192), not 99999x99999: WIDTH 99999 is more than 8192" \
    "a huge --size" --size 99999x99999
  check_failure_says "--window: needs WIDTHxHEIGHT (even, 16 to 8192), not 641x360: WIDTH 641 is odd" \
    "an odd --window" --window 641x360

  # A picture given as a look is refused on one readable line, by both tools, without its bytes.
  make_still
  local tool name
  for tool in "$MORVANITH_LIVE" "$MORVANITH_RENDER --frames 1 --size 64x36 -o $work/out.mp4"; do
    name=$(basename "${tool%% *}")
    status=0
    # shellcheck disable=SC2086 # the render's own arguments
    (cd "$work" && env -u DISPLAY timeout 120 $tool --look still.png >"$work/look.out" 2>"$work/look.err") || status=$?
    echo "$name --look still.png: status $status: $(cat "$work/look.err")"
    ((status == 1)) || fail "$name --look still.png: status $status"
    [[ $(wc -l <"$work/look.err") -eq 1 ]] || fail "$name --look still.png: not one line"
    grep -qF "look 'still.png' line 1: holds the byte 0x89, which is not UTF-8" "$work/look.err" ||
      fail "$name --look still.png: $(cat "$work/look.err")"
    if LC_ALL=C grep -q '[^ -~]' "$work/look.err"; then fail "$name echoed bytes of the picture"; fi
  done
}

check_failure() {
  local what=$1; shift
  local status=0
  (cd "$work" && timeout 120 "$MORVANITH_LIVE" "$@" >"$work/fail.out" 2>"$work/fail.err") || status=$?
  [[ $status -ne 0 && $status -ne 124 ]] || fail "$what: exit status $status"
  [[ $(wc -l <"$work/fail.err") -eq 1 ]] || fail "$what: not one line on stderr: $(cat "$work/fail.err")"
  grep -qiE 'sanitizer|runtime error' "$work/fail.err" && fail "$what: $(cat "$work/fail.err")"
  last_failure=$(cat "$work/fail.err")
  echo "$what: $last_failure"
  rm -f "$work/fail.out" "$work/fail.err"
}

# --- remote control over OSC ------------------------------------------------------------------------------------
osc_peer="$(cd "$(dirname "$0")" && pwd)/osc_peer.py"
free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Sends ADDRESS [TYPE VALUE]... to the session and checks the whole answer line.
osc_answers() {
  local expected=$1; shift
  local answer
  answer=$(python3 "$osc_peer" "$osc_port" "$@") || fail "no answer to $*"
  [[ $answer == "$expected" ]] || fail "$* was answered '$answer', not '$expected'"
}

case_osc() {
  command -v oscsend >/dev/null || fail "no oscsend (liblo-tools; scripts/setup.sh installs it)"
  osc_port=$(free_udp_port)
  start_live --size 320x180 --window 640x360 --hide-overlay --osc "$osc_port"
  # A port alone listens on loopback only: the kernel's table of UDP sockets names 127.0.0.1, not 0.0.0.0.
  local bound
  bound=$(awk -v port="$(printf '%04X' "$osc_port")" '$2 ~ ":" port "$" { print $2 }' /proc/net/udp /proc/net/udp6)
  [[ $bound == "0100007F:$(printf '%04X' "$osc_port")" ]] || fail "--osc $osc_port is bound to '$bound', not loopback"

  # liblo's own sender, as any OSC program: the parameter by its declared name.
  oscsend 127.0.0.1 "$osc_port" /morvanith/param/Smear f 0.8
  wait_for 30 param_is Smear "v > 0.79 && v < 0.81" || fail "oscsend did not set Smear to 0.8"

  # The answer comes back to the sender with what the command holds now; spaces written as '_', any case.
  osc_answers "/morvanith/param/smear 0.25" /morvanith/param/smear d 0.25
  wait_for 30 param_is Smear "v > 0.24 && v < 0.26" || fail "/morvanith/param/smear did not set Smear"
  osc_answers "/morvanith/param/detail_keep 0.5" /morvanith/param/detail_keep f 0.5
  wait_for 30 param_is "Detail Keep" "v > 0.49 && v < 0.51" || fail "detail_keep did not reach 'Detail Keep'"
  # Without a value: a question, which changes nothing.
  osc_answers "/morvanith/param/Smear 0.25" /morvanith/param/Smear
  osc_answers "/morvanith/bpm 128" /morvanith/bpm i 128
  wait_for 30 state_is bpm 128.000 || fail "/morvanith/bpm 128 did not set the tempo: $(state_line bpm)"
  osc_answers "/morvanith/panel 0" /morvanith/panel F
  wait_for 30 state_is panel hidden || fail "/morvanith/panel F did not hide the panel"

  # Refused: the reason on /morvanith/error, nothing changed, and the session goes on.
  osc_answers "/morvanith/error no command at /morvanith/nonsense" /morvanith/nonsense f 1
  osc_answers "/morvanith/error /morvanith/param/Smear needs a finite number" /morvanith/param/Smear f inf
  osc_answers "/morvanith/error 'param/Smear' needs a number" /morvanith/param/Smear s loud
  settle
  param_is Smear "v > 0.24 && v < 0.26" || fail "a refused message changed Smear"

  # A recording, started and stopped from afar, is a file that plays.
  osc_answers "/morvanith/record 1" /morvanith/record
  wait_for 30 state_is recording 1 || fail "/morvanith/record did not start a take"
  settle 10
  osc_answers "/morvanith/error /morvanith/record takes one value, not 2" /morvanith/record T F
  state_is recording 1 || fail "a refused /morvanith/record stopped the take"
  osc_answers "/morvanith/record 0" /morvanith/record i 0
  wait_for 60 take_written || fail "/morvanith/record 0 did not stop the take"
  local take count
  take=$(ls "$work"/morvanith-live-*.mp4 2>/dev/null | head -n1)
  [[ -n $take ]] || fail "no take from /morvanith/record"
  count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$take")
  at_least "${count:-0}" 5 || fail "the take has ${count:-0} frames"

  # Looks by bare name, in the folder of the session's look file; a name that reaches elsewhere is refused.
  osc_answers "/morvanith/look/save session.look" /morvanith/look/save s warm.look
  wait_for 30 test -s "$work/warm.look" || fail "/morvanith/look/save s warm.look saved nothing"
  osc_answers "/morvanith/param/Smear 0.9" /morvanith/param/Smear f 0.9
  local elsewhere="../$(basename "$work")"
  osc_answers "/morvanith/error 'look/load' takes a bare file name (no folder, not starting with '.'), not '$elsewhere/warm.look'" \
    /morvanith/look/load s "$elsewhere/warm.look"
  osc_answers "/morvanith/error 'look/load' takes a bare file name (no folder, not starting with '.'), not '../x'" \
    /morvanith/look/load s ../x
  osc_answers "/morvanith/error 'look/save' takes a bare file name (no folder, not starting with '.'), not '$elsewhere/stolen.look'" \
    /morvanith/look/save s "$elsewhere/stolen.look"
  settle
  param_is Smear "v > 0.89" || fail "a refused look/load changed Smear"
  [[ ! -e $work/stolen.look ]] || fail "a look/save with a folder wrote $work/stolen.look"
  osc_answers "/morvanith/look/load session.look" /morvanith/look/load s warm.look
  wait_for 30 param_is Smear "v > 0.24 && v < 0.26" || fail "/morvanith/look/load s warm.look did not load it"

  # A port that is taken, or no port at all: one line and exit status 1, no window.
  local status=0
  (cd "$work" && timeout 120 "$MORVANITH_LIVE" --size 320x180 --osc "127.0.0.1:$osc_port" \
    >"$work/taken.out" 2>"$work/taken.err") || status=$?
  [[ $status -eq 1 ]] || fail "a taken OSC port exited with $status: $(cat "$work/taken.err")"
  [[ $(wc -l <"$work/taken.err") -eq 1 ]] && grep -q "cannot listen for OSC on 127.0.0.1:$osc_port" "$work/taken.err" ||
    fail "a taken OSC port said: $(cat "$work/taken.err")"
  status=0
  (cd "$work" && timeout 120 "$MORVANITH_LIVE" --size 320x180 --osc 70000 >"$work/bad.out" 2>"$work/bad.err") ||
    status=$?
  [[ $status -eq 1 && $(wc -l <"$work/bad.err") -eq 1 ]] && grep -q "70000' is not a port number" "$work/bad.err" ||
    fail "--osc 70000 exited with $status: $(cat "$work/bad.err")"

  # The first session still runs and answers; SIGTERM ends it and its network thread cleanly.
  osc_answers "/morvanith/bpm 128" /morvanith/bpm
  stop_live
}

# A JACK server of this run's own (a unique name, so parallel runs do not meet) on its dummy driver: real MIDI
# ports without sound hardware. Skips (77) where jackd cannot run at all.
start_jack() {
  command -v jackd >/dev/null || { echo "SKIP ($case_name): no jackd (scripts/setup.sh installs jackd2)"; exit 77; }
  export JACK_DEFAULT_SERVER="morvanith-live-test-$$"
  export JACK_NO_START_SERVER=1
  # In step with its clients (--sync, a long --timeout): a client late on a loaded machine delays a period
  # rather than losing the MIDI it had queued.
  jackd --sync --timeout 5000 --no-realtime -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  if ! wait_for 30 jack_lsp; then
    if ! kill -0 "$jack_pid" 2>/dev/null; then
      echo "SKIP ($case_name): jackd could not start: $(tail -n 3 "$work/jackd.log" | tr '\n' ' ')"
      exit 77
    fi
    fail "the JACK server did not answer: $(cat "$work/jackd.log")"
  fi
}

# A JACK client that misses the server's deadline on a loaded machine is shut out; sending again is harmless
# (the same controls with the same values, a clock from its start).
midi_send() {
  local try
  for try in 1 2 3; do
    timeout 60 "$LIVE_MIDI_SEND" "$@" && return 0
    sleep 1
  done
  fail "midi_send $* failed"
}
# Sends STEPS to the session's port until CHECK (a shell command) holds: on a loaded machine a JACK server without
# realtime priority can let a message go before the connection made for it is in place. Only for steps that
# may come twice (a CC's value, a look's recall).
midi_until() {  # midi_until CHECK STEP...
  local check=$1 try
  shift
  for try in 1 2 3; do
    midi_send "$port" "$@"
    wait_for 10 eval "$check" && return 0
  done
  return 1
}
bpm_is() { awk -v v="$(state_line bpm)" "BEGIN { exit !($1) }"; }

case_midi() {
  : "${LIVE_MIDI_SEND:?}"
  start_jack
  local port=morvanith-live:midi_in
  # A source that is not there: refused at the start in one line.
  check_failure "--midi-in with no such source" --midi-in no-such-source --quit-after 5
  [[ $last_failure == *"no-such-source"* ]] || fail "the refusal does not name the source: $last_failure"

  # Mappings from the file beside the look; a line that is not one is reported and skipped.
  mkdir "$work/show"
  printf 'Smear = 0.5\n' >"$work/show/start.look"
  printf 'Smear = 0.25\n' >"$work/show/Night Sky.look"
  printf '# pads and knobs\ncc 1 21 = param/Flow\nthis is not a mapping\n' >"$work/show/midi.map"
  start_live --size 320x180 --midi-in --look show/start.look
  grep -q "MIDI in: JACK port $port" "$work/live.out" || fail "no JACK port announced: $(cat "$work/live.out")"
  grep -q "midi.map: skipped line 3" "$work/live.err" || fail "the malformed line was not reported"
  wait_for 30 param_is Flow "v == 0.45" || fail "Flow does not start at its default"
  midi_until 'param_is Flow "v >= 0.99"' cc 1 21 127 || fail "CC 21 = 127 did not move Flow to its top ($(param Flow))"
  midi_until 'param_is Flow "v <= 0.01"' cc 1 21 0 || fail "CC 21 = 0 did not move Flow to its bottom ($(param Flow))"

  # MIDI learn by hand: the toggle, then the slider to map, then the knob.
  locate "MIDI learn"
  click_at $((wx + 8)) $((wy + wh / 2))
  drag_slider Smear 0.5 0.6
  midi_until 'grep -q "MIDI CC 22 on channel 3 → Smear" "$work/live.out"' cc 3 22 40 || fail "learning announced no mapping"
  wait_for 30 grep -qx "cc 3 22 = param/Smear" "$work/show/midi.map" ||
    fail "midi.map does not hold the learnt mapping: $(cat "$work/show/midi.map")"
  grep -qx "cc 1 21 = param/Flow" "$work/show/midi.map" || fail "midi.map lost the mapping it had"
  midi_until 'param_is Smear "v >= 0.99"' cc 3 22 127 || fail "the learnt CC did not move Smear ($(param Smear))"
  midi_until 'param_is Smear "v <= 0.01"' cc 3 22 0 || fail "the learnt CC did not move Smear down ($(param Smear))"

  # A pad learnt on a look's row in the panel recalls that look by its name.
  locate "MIDI learn"
  click_at $((wx + 8)) $((wy + wh / 2))
  locate "look Night Sky"
  click_at $((wx + 20)) $((wy + wh / 2))
  wait_for 30 param_is Smear "v > 0.24 && v < 0.26" || fail "clicking the look's row did not recall it ($(param Smear))"
  midi_until 'grep -qx "note 10 40 = look/recall Night Sky" "$work/show/midi.map"' note 10 40 ||
    fail "midi.map does not hold the learnt pad: $(cat "$work/show/midi.map")"
  midi_until 'param_is Smear "v >= 0.99"' cc 3 22 127 || fail "the learnt CC did not move Smear ($(param Smear))"
  midi_until 'param_is Smear "v > 0.24 && v < 0.26"' note 10 40 || fail "the learnt pad did not recall the look ($(param Smear))"

  # A steady clock at 128 BPM.
  bpm_is "v == 120" || fail "the session does not start at 120 BPM"
  # The estimate's steadiness (within 0.5 BPM) is the unit test's; a JACK server without realtime priority on a
  # loaded machine hands the ticks over in uneven bunches, so here the tempo need only be the clock's.
  midi_send "$port" start clock 128 10
  wait_for 30 bpm_is "v >= 126.5 && v <= 129.5" || fail "the clock did not set 128 BPM (bpm=$(state_line bpm))"
  stop_live

  # Connected to a source by a part of its name: a sender's own port, sending until it is stopped.
  "$LIVE_MIDI_SEND" --repeat 120 --virtual pads cc 1 21 64 sleep 0.2 >"$work/sender.log" 2>&1 &
  sender_pid=$!
  start_live --size 320x180 --midi-in send:pad --look show/start.look
  grep -q "MIDI in: JACK source midi_send:pads" "$work/live.out" || fail "not connected to the sender: $(cat "$work/live.out")"
  wait_for 30 param_is Flow "v > 0.5 && v < 0.51" || fail "CC 21 = 64 from the source did not reach Flow ($(param Flow))"
  stop_live
  kill "$sender_pid"
  wait "$sender_pid" 2>/dev/null || true
  sender_pid=""
}

start_display
"case_${case_name//-/_}"
echo "PASS ($case_name)"
