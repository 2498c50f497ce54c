#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build, then the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, the Windows stage, and the release packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

run_suite() {
  local dir=$1
  shift
  echo "== build $dir $*"
  "$root/scripts/build.sh" "$dir" "$@"
  echo "== test $dir"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600
}

run_suite "$root/build"
# Mesa's JIT unwinding deadlocks with fast_unwind_on_malloc=0; keep ASan's default unwinder.
# Mesa reaches its thread-local data through TLS descriptors, whose calls into __tls_get_addr GCC 12's
# sanitizer runtime misreads: with the interception on, the leak check at exit can walk a garbage block and
# crash (seen as "Tracer caught signal 11", depending on the process's memory layout).
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$root/build-asan" -DMORVANITH_SANITIZE=address,undefined
"$root/scripts/test-windows.sh"
"$root/scripts/test-packages.sh"
