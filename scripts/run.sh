#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

program=build/bin/quillmar-monitor
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "Built everything; the window program is not part of this build yet."
