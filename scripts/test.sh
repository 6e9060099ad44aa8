#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
#   scripts/test.sh                      the plain build (build/)
#   scripts/test.sh --sanitize address   AddressSanitizer + UBSan (build-asan/)
#   scripts/test.sh --sanitize thread    ThreadSanitizer, threaded tests (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize="$2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

bash scripts/setup-deps.sh
# Clones side by side share one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1

build=build
ctest_args=()
case "$sanitize" in
  "") ;;
  address) build=build-asan
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" ;;
  thread) build=build-tsan
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
    # GLib's slice allocator hands memory between threads under locks TSan
    # cannot see; plain malloc keeps it in sight (tests/tsan.supp).
    export G_SLICE=always-malloc
    # The real-window smoke tests drive GTK, which is not built for TSan.
    ctest_args+=(-LE smoke) ;;
  *) echo "unknown sanitizer: $sanitize" >&2; exit 2 ;;
esac

jobs=$(nproc)
# A sanitizer stage builds the tests only to run them: unity units compile
# them in a fraction of the time (the plain build keeps one object a file).
sanitized=$([ -z "$sanitize" ] && echo OFF || echo ON)
cmake -S . -B "$build" -G Ninja $(bash scripts/ccache-args.sh) -DZZ_WERROR="${ZZ_WERROR:-OFF}" -DZZ_SANITIZE="$sanitize" \
  -DZZ_BENCH=$([ "$sanitized" = ON ] && echo OFF || echo ON) -DZZ_UNITY_TESTS="$sanitized" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" "${ctest_args[@]}"
