#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short bounded time.
#   scripts/fuzz.sh [seconds-per-target]     (default 20)
# Every input kept under fuzz/regressions/<name>/ is replayed first; the run then starts
# from fuzz/corpus/<name>/.  Targets run side by side, as many at once as there are
# processors.  An input that makes a target fail is kept in build-fuzz/artifacts/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
scripts/setup.sh
# clang warns about things gcc does not; the gcc builds keep warnings fatal.
cmake -S . -B build-fuzz -DQM_FUZZ=ON -DQM_WERROR=OFF -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

# The diagnostics go to standard error, which the fuzzing run closes off, not to a log file.
export QM_DEBUG=${QM_DEBUG:-1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Runs one target; writes its verdict to $results/<name>.
run_target() {
  local target=$1 name short work artifacts
  name=$(basename "$target")
  short=${name#fuzz_}
  work=$(mktemp -d)
  artifacts=build-fuzz/artifacts/$short
  mkdir -p "$artifacts"
  local seeds=()
  [ -d "fuzz/corpus/$short" ] && seeds+=("fuzz/corpus/$short")
  if [ -d "fuzz/regressions/$short" ] && [ -n "$(ls -A "fuzz/regressions/$short")" ]; then
    if ! "$target" -timeout=10 -rss_limit_mb=2048 fuzz/regressions/"$short"/* >"$work/log" 2>&1; then
      { echo "FAIL regression $name"; tail -n 40 "$work/log"; } >"$results/$name"
      rm -rf "$work"
      return
    fi
  fi
  # Diagnostics of the code under test are closed off while fuzzing; the sanitizers and
  # libFuzzer still report.  Run a kept input by hand to see everything.
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 \
       -artifact_prefix="$artifacts/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    echo "ok   $name" >"$results/$name"
  else
    { echo "FAIL $name"; grep -v '^#' "$work/log" | tail -n 40; ls "$artifacts"; } >"$results/$name"
  fi
  rm -rf "$work"
}

jobs=$(nproc)
for target in build-fuzz/bin/fuzz_*; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_target "$target" &
done
wait

status=0
count=0
for verdict in "$results"/*; do
  [ -f "$verdict" ] || continue
  cat "$verdict"
  count=$((count + 1))
  grep -q '^ok ' "$verdict" || status=1
done
if [ "$count" -eq 0 ]; then
  echo "no fuzz targets were built"
  status=1
fi
exit $status
