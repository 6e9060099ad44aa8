#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for N seconds.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/setup-deps.sh
# Clones side by side share one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1
build=build-fuzz
cmake -S . -B "$build" -G Ninja $(bash scripts/ccache-args.sh) -DZZ_WERROR="${ZZ_WERROR:-OFF}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZZ_SANITIZE=address -DZZ_FUZZ=ON -DZZ_WITH_GTK=OFF -DZZ_BENCH=OFF >/dev/null
targets=$(cd fuzz && ls *Fuzz.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
cmake --build "$build" -j "$(nproc)" --target $targets
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
# The targets run side by side: each stops after its own time budget.
declare -A pids
for t in $targets; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$t" ]; then cp -n fuzz/corpus/$t/* "$corpus"/ 2>/dev/null || true; fi
  # Whole documents (menus, indexes, pages, threads) run to tens of KB: the
  # parsers must see inputs of that size, not libFuzzer's default 4 KB.
  case "$t" in
    BoardMenuFuzz|SubjectFuzz|Html2DatFuzz|HtmlParserFuzz|CutF8DocumentsFuzz|OffsetAtFuzz|UncompressFuzz)
      max_len=65536 ;;
    *) max_len=4096 ;;
  esac
  "$build/fuzz/$t" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 "$corpus" \
    >"$build/$t.log" 2>&1 &
  pids[$t]=$!
done
failed=0
for t in $targets; do
  if wait "${pids[$t]}"; then
    echo "fuzz $t: clean for ${seconds}s ($(grep -c '' "$build/$t.log") log lines)"
  else
    echo "fuzz $t: FAILED"; tail -40 "$build/$t.log"; failed=1
  fi
done
exit $failed
