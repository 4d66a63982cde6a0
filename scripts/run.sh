#!/usr/bin/env bash
# Installs what is missing, builds the window program alone and starts it.  The tests, the
# benchmarks and the panel simulator are left to scripts/test.sh, so that a first start waits
# only for the program.  Everything the program reads at run time (settings, tables, pictures,
# catalogs, demonstrations, the guide) is copied beside it when the build is configured.
#   scripts/run.sh [connection or playback file]
# The build uses every core; CMAKE_BUILD_PARALLEL_LEVEL=N uses N.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build --target quillmar-monitor --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec build/bin/quillmar-monitor "$@"
