#!/usr/bin/env bash
# Installs the Debian packages the build and tests need; `setup.sh build` only what building and packaging need
# (scripts/package.sh). Idempotent: touches apt only when something is missing.
set -euo pipefail

packages=(
  cmake make g++ pkg-config binutils
  python3-glad glslang-tools
  libegl-dev libegl-mesa0 libgl1-mesa-dri   # headless OpenGL on llvmpipe; the driver is only recommended
  libfftw3-dev libcli11-dev libpng-dev          # morvanith-render: audio FFT, options, PNG
  nlohmann-json3-dev   # ffprobe's JSON, --list-params --json
  help2man dpkg-dev   # packages: man pages from --help, the .deb's library dependencies (dpkg-shlibdeps)
  libglfw3-dev libimgui-dev libx11-dev          # morvanith-live: window, panel, and the tests' close request
  liblo-dev                                     # morvanith-live: remote control over OSC
  patchelf zip                                  # packages: the .tar.gz's run paths, the Windows zip
  librtmidi-dev                                 # morvanith-live: MIDI in (JACK and ALSA back-ends)
)
if [[ ${1:-} != build ]]; then
  packages+=(
    libgtest-dev libbenchmark-dev
    ffmpeg                                        # the tools' decoding and encoding, run by the tests
    xvfb xdotool x11-apps imagemagick             # morvanith-live's tests: a display, input events, screenshots
    liblo-tools                                   # morvanith-live's tests: OSC messages from outside (oscsend)
    jackd2                                        # morvanith-live's MIDI tests: real ports on a dummy JACK server
  )
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to allow realtime priority; answer it beforehand so a clean machine never waits on a prompt.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
  $sudo apt-get update -qq
  # --no-upgrade: never move the Mesa already on the machine as a side effect.
  $sudo apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}"
fi
