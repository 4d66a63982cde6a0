#!/usr/bin/env bash
# Start-up to the first painted window, the monitor beside an empty wxWidgets frame on one
# virtual display.
#   bench/startup.sh [RUNS]      (default 11; build first: bench-monitor-probe and
#                                 bench-empty-frame)
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/window/measure.py startup "$@"
