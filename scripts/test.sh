#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh           plain build
#   scripts/test.sh --asan    the same tests under AddressSanitizer + UBSan
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh "$@"

dir=build
[ "${1:-}" = "--asan" ] && dir=build-asan

# The program's diagnostics go to standard error, where the tests read them.
export QM_DEBUG=${QM_DEBUG:-1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/data/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Window and drawing tests need a display; give them a virtual one.  It stays as it is when its
# last program leaves: one that resets turns away a test program that starts meanwhile.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi
"${run[@]}" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
