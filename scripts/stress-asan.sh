#!/usr/bin/env bash
# Runs the application, window and looper test programs of an ASan build
# again and again on two cores that two busy loops keep loaded, the setting
# in which the quit race showed. Not part of CI; run by hand:
#   scripts/stress-asan.sh [rounds] [cpus] [build dir]
#   scripts/stress-asan.sh 50 2,3 build-asan
# Stops at the first failing round and keeps its output in <build>/stress/.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-50}"
cpus="${2:-0,1}"
build="${3:-build-asan}"
out="$build/stress"
mkdir -p "$out"

for program in tests/app/test_app tests/kit/interface/test_interface tests/kit/test_kit; do
  if [ ! -x "$build/$program" ]; then
    echo "missing $build/$program: build with -DZZ_SANITIZE=address first" >&2
    exit 2
  fi
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export ZZ_HOST=headless

hogs=()
stop_hogs() {
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_hogs EXIT
for _ in 1 2; do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  hogs+=($!)
done

run() {  # name, program, gtest arguments...
  local name="$1" program="$2"
  shift 2
  if ! taskset -c "$cpus" "$build/$program" "$@" > "$out/$name.log" 2>&1; then
    echo "round $round: $name failed, output in $out/$name.log" >&2
    return 1
  fi
}

total_start=$(date +%s.%N)
for round in $(seq 1 "$rounds"); do
  start=$(date +%s.%N)
  run app tests/app/test_app
  run interface tests/kit/interface/test_interface
  run kit tests/kit/test_kit --gtest_filter='Looper*:Application*:Messenger*:MessageRunner*:Locker*'
  end=$(date +%s.%N)
  printf 'round %d: %.1f s\n' "$round" "$(echo "$end - $start" | bc)"
done
printf 'total: %.1f s for %d rounds\n' "$(echo "$(date +%s.%N) - $total_start" | bc)" "$rounds"
