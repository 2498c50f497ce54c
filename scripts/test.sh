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
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$root/build-asan" -DMORVANITH_SANITIZE=address,undefined
"$root/scripts/test-windows.sh"
"$root/scripts/test-packages.sh"
