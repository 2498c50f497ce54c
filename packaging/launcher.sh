#!/bin/sh
# A Morvanith program of the unpacked .tar.gz (see INSTALL beside bin/). The program lies in lib/morvanith/bin/
# and finds the libraries the archive carries there; the system gives the C library, the OpenGL/EGL driver and
# ffmpeg. Before starting it, this asks the dynamic loader what is missing, so that a missing system piece is
# named in one line instead of the loader's message. The archive's C++ runtime is used only when the system's
# is missing or older: the GL driver loads the same runtime, and an older one than it was built with breaks it.
here=$(dirname "$(readlink -f "$0")")
tool=$(basename "$(readlink -f "$0")")
top=$(dirname "$here")
program="$top/lib/morvanith/bin/$tool"

glibc=@GLIBC_VERSION@
trace=$(LD_TRACE_LOADED_OBJECTS=1 "$program" 2>&1)
if printf '%s\n' "$trace" | grep -qE "^[[:space:]]*(libstdc\+\+|libgcc_s)[^ ]* => not found|(GLIBCXX|CXXABI|GCC)_[0-9.]+' not found"; then
  glibc=@GLIBC_CXX_VERSION@
  LD_LIBRARY_PATH="$top/lib/morvanith/cxx${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  export LD_LIBRARY_PATH
  trace=$(LD_TRACE_LOADED_OBJECTS=1 "$program" 2>&1)
fi

need=""
if printf '%s\n' "$trace" | grep -qE "GLIBC_[0-9.]+' not found"; then
  need="the GNU C library $glibc or newer"
fi
missing=$(printf '%s\n' "$trace" | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found.*/\1/p' | head -n 1)
case $missing in
"") ;;
libEGL.so* | libGL* | libOpenGL*) need="an OpenGL driver with EGL ($missing; Debian: libegl1 libgl1-mesa-dri, Fedora: mesa-libEGL)" ;;
libX*.so* | libxcb*.so*) need="the X11 client libraries ($missing)" ;;
*) need="the library $missing" ;;
esac
if [ -n "$need" ]; then
  echo "$tool: this system lacks $need; see $top/INSTALL" >&2
  exit 127
fi
exec "$program" "$@"
