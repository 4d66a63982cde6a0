#!/usr/bin/env bash
# Idle cost of the monitor beside an empty wxWidgets frame, both on one virtual display:
# paints per second and CPU share of a core, disconnected and connected to a quiet panel, in
# ROUNDS runs of each with their medians.
#   bench/idle.sh [SECONDS [ROUNDS]]   (default 30 and 3; build first: bench-monitor-probe,
#                                       bench-empty-frame and panel-sim)
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/window/measure.py idle "$@"
