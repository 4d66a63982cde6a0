#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short bounded time.
#   scripts/fuzz.sh [seconds-per-target]     (default 20)
# Every input kept under fuzz/regressions/<name>/ is replayed first.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
scripts/setup.sh
cmake -S . -B build-fuzz -DQM_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
status=0
for target in build-fuzz/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  short=${name#fuzz_}
  work=$(mktemp -d)
  seeds=()
  [ -d "fuzz/corpus/$short" ] && seeds+=("fuzz/corpus/$short")
  if [ -d "fuzz/regressions/$short" ] && [ -n "$(ls -A "fuzz/regressions/$short")" ]; then
    "$target" fuzz/regressions/"$short"/* >/dev/null 2>&1 || { echo "FAIL regression $name"; status=1; }
  fi
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    echo "ok   $name"
  else
    echo "FAIL $name"; tail -n 40 "$work/log"; ls "$work"
    status=1
  fi
  rm -rf "$work"
done
exit $status
