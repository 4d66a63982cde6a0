#!/usr/bin/env bash
# Start-up to the first painted window, the monitor beside an empty wxWidgets frame, on a
# virtual display twice: one that starts afresh for every run, and one in use, as a desktop's.
# A fresh display costs both programs the same large first steps (the keyboard map, the
# toolkit's search for an OpenGL driver), which a display in use has done once already.
#   bench/startup.sh [RUNS]      (default 11; build first: bench-monitor-probe and
#                                 bench-empty-frame)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/window/measure.py startup "$runs" fresh
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  python3 bench/window/measure.py startup "$runs" in-use
