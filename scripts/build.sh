#!/usr/bin/env bash
# Configures and builds one configuration with every core.
#   scripts/build.sh            -> build/       (RelWithDebInfo)
#   scripts/build.sh --asan     -> build-asan/  (AddressSanitizer + UBSan)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=()
if [ "${1:-}" = "--asan" ]; then
  dir=build-asan
  args+=(-DQM_SANITIZE=ON -DQM_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi

cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
