#!/usr/bin/env bash
# Starts the real program on virtual screens of several sizes, each on a display of its own,
# with the default window place and with saved places that lie off the screen, and checks that
# the main window opens whole on the screen and no smaller than its minimum size.
#   tests/app/on-screens.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
program=$build/bin/quillmar-monitor
[ -x "$program" ] || { echo "on-screens: no program at $program" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "on-screens: missing $tool: run scripts/setup.sh" >&2; exit 1; }
done

# The program's diagnostics go to standard error, into the log shown on a failure.
export QM_DEBUG=${QM_DEBUG:-1}
scratch=$(mktemp -d /tmp/qm-screens-XXXXXX)
xvfb_pid="" program_pid=""
stop() {
  for pid in "$program_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  program_pid="" xvfb_pid=""
}
trap 'stop; rm -rf "$scratch"' EXIT
failures=0

# One start: the screen size, then the saved window keys ("" for none).
check() {
  local screen=$1 saved=$2
  local name="$screen ${saved:-default}"
  rm -f "$scratch/display"
  exec 3>"$scratch/display"
  # The display stays as it is when its last client leaves: one that resets (after the search
  # for the window, say) turns away a program that connects meanwhile.
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  [ -s "$scratch/display" ] || { echo "on-screens: $name: the virtual display did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$scratch/display")"

  local home="$scratch/home"
  rm -rf "$home"
  mkdir -p "$home"
  printf '%s\n' locale=57 shownscreenwarning=1 $saved >"$home/Quillmar Monitor.conf"
  (cd "$build/bin" && HOME="$home" NO_AT_BRIDGE=1 exec "$program" quillmardemo-house.txt) \
    >"$scratch/run.log" 2>&1 &
  program_pid=$!
  local window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Quillmar Monitor - ' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "on-screens: $name: no main window; the program said:" >&2
    tail -n 5 "$scratch/run.log" >&2
    failures=$((failures + 1))
    stop
    return
  fi
  sleep 0.5
  local left top width height
  read -r left top width height < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4}
    /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  local screen_w=${screen%x*} screen_h=${screen#*x}
  if [ "$left" -lt 0 ] || [ "$top" -lt 0 ] || [ $((left + width)) -gt "$screen_w" ] ||
    [ $((top + height)) -gt "$screen_h" ] || [ "$width" -lt 200 ] || [ "$height" -lt 400 ]; then
    echo "on-screens: $name: the window at $left,$top ${width}x$height is not whole on the screen" >&2
    failures=$((failures + 1))
  fi
  stop
}

for screen in 1280x720 1024x600 800x600 1366x768; do
  check "$screen" ""
  # Saved on a larger screen, or on a second monitor to the right that has gone.
  check "$screen" "windowleft=300 windowtop=200 windowwidth=1600 windowheight=1000"
  check "$screen" "windowleft=1920 windowtop=100 windowwidth=1000 windowheight=700"
  check "$screen" "windowleft=-2000 windowtop=-900 windowwidth=640 windowheight=480"
done
[ "$failures" -eq 0 ] || { echo "on-screens: $failures start(s) not whole on the screen" >&2; exit 1; }
echo "on-screens: the main window opens whole on every screen"
