#!/usr/bin/env bash
# A window that rests: the monitor's paints once a playback has ended and its units have
# settled, and its resident memory 30 s after start beside the monitor started without its
# start-up heap tuning and an empty wxWidgets frame (the idle CPU beside an empty frame with
# the same timers is bench/idle.sh's).
#   bench/rest.sh                (build first: bench-monitor-probe and bench-empty-frame)
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/window/measure.py playback
xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/window/measure.py memory 30
