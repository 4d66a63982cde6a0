#!/usr/bin/env bash
# Runs the program's first start as a user meets it on a desktop: a virtual display with a
# window manager (openbox) that frames every window, and a home folder with no settings.
# Checks that the language question opens without toolkit complaints, that once it is answered
# the connection dialog's inside is the whole of its background (a frame must not cut off its
# buttons), and that the dialog's Cancel leaves the program running.  Then starts it again as it
# was left maximised, with its saved place off the screen, and checks that it opens maximised
# and that un-maximising it (a double click on its title bar, twice over) brings back the saved
# size, whole on the screen.
#   scripts/desktop-check.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
program=$build/bin/quillmar-monitor
[ -x "$program" ] || { echo "desktop-check: no program at $program" >&2; exit 1; }
for tool in Xvfb openbox xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "desktop-check: missing $tool: run scripts/setup.sh" >&2; exit 1; }
done

# The program's diagnostics go to standard error, into the log shown on a failure.
export QM_DEBUG=${QM_DEBUG:-1}
scratch=$(mktemp -d /tmp/qm-desktop-XXXXXX)
xvfb_pid="" wm_pid="" program_pid=""
cleanup() {
  for pid in "$program_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "desktop-check: $*" >&2
  [ -f "$scratch/run.log" ] && grep -v '^Added device type\|^DeviceType\|^Allowed\|^Registered\|^Calling' \
    "$scratch/run.log" | tail -n 20 >&2
  exit 1
}

# A display of its own, so that the window manager touches no other test's windows.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "the virtual display did not start"
export DISPLAY=":$(head -n 1 "$scratch/display")"
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# Waits up to 20 s for a window with exactly this name; prints its id.
window_named() {
  for _ in $(seq 200); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

mkdir -p "$scratch/home"
HOME="$scratch/home" NO_AT_BRIDGE=1 "$program" >"$scratch/run.log" 2>&1 &
program_pid=$!

language=$(window_named "Language") || fail "no language question on the first start"
sleep 0.5
xdotool windowactivate --sync "$language" key --clearmodifiers Return

dialog=$(window_named "Connection Setup") || fail "no connection dialog after the language question"
sleep 0.5
size=$(xwininfo -id "$dialog" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "602x592" ] || fail "the connection dialog's inside is $size, not 602x592"

# Cancel, at its place in the dialog: the dialog goes and the program runs on.
xdotool mousemove --window "$dialog" 290 555 click 1
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "^Connection Setup\$" >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name "^Connection Setup\$" >/dev/null 2>&1 &&
  fail "Cancel did not close the connection dialog"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after Cancel"

if grep -E 'Gtk-(CRITICAL|WARNING)|GLib-.*CRITICAL' "$scratch/run.log" >&2; then
  fail "the toolkit complained"
fi
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""

# ---- Maximised, and back -------------------------------------------------------------------
# The window's frame on the screen, "left top width height": its inside and the frame's edges.
frame_of() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
  [ -n "$extents" ] || extents="0 0 0 0"
  xwininfo -id "$1" | awk -v e="$extents" 'BEGIN {split(e, f, " ")}
    /Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
    END {print x - f[1], y - f[3], w + f[1] + f[2], h + f[3] + f[4]}'
}
is_maximized() {
  local state
  state=$(xprop -id "$1" _NET_WM_STATE)
  [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}
# Waits up to 10 s for the window to be maximised (1) or not (0).
wait_maximized() {
  for _ in $(seq 100); do
    if is_maximized "$1"; then [ "$2" = 1 ] && return 0; else [ "$2" = 0 ] && return 0; fi
    sleep 0.1
  done
  return 1
}
# A double click in the middle of the title bar, which maximises a window or restores it.
toggle_maximized() {
  local left top width height
  read -r left top width height < <(frame_of "$1")
  local bar
  bar=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d , | awk '{print $3}')
  xdotool mousemove $((left + width / 2)) $((top + ${bar:-20} / 2)) click --repeat 2 --delay 80 1
}

read -r screen_w screen_h < <(xdotool getdisplaygeometry)
mkdir -p "$scratch/home2"
printf '%s\n' locale=57 shownscreenwarning=1 windowmaximized=1 windowleft=$((screen_w + 200)) \
  windowtop=$((screen_h - 100)) windowwidth=1000 windowheight=700 >"$scratch/home2/Quillmar Monitor.conf"
(cd "$build/bin" && HOME="$scratch/home2" NO_AT_BRIDGE=1 exec "$program" quillmardemo-house.txt) \
  >"$scratch/run.log" 2>&1 &
program_pid=$!
main=$(window_named "Quillmar Monitor - .*") || fail "no main window on a start with saved settings"
wait_maximized "$main" 1 || fail "the window saved maximised did not open maximised"
sleep 0.5
for round in 1 2; do
  toggle_maximized "$main"
  wait_maximized "$main" 0 || fail "a double click on the title bar did not un-maximise the window"
  sleep 0.5
  read -r left top width height < <(frame_of "$main")
  [ "$width" = 1000 ] && [ "$height" = 700 ] ||
    fail "un-maximised ($round), the window is ${width}x$height, not the saved 1000x700"
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le "$screen_w" ] &&
    [ $((top + height)) -le "$screen_h" ] ||
    fail "un-maximised ($round), the window at $left,$top ${width}x$height is not whole on the ${screen_w}x$screen_h screen"
  [ $round = 2 ] && break
  toggle_maximized "$main"
  wait_maximized "$main" 1 || fail "a double click on the title bar did not maximise the window"
  sleep 0.5
done
if grep -E 'Gtk-(CRITICAL|WARNING)|GLib-.*CRITICAL' "$scratch/run.log" >&2; then
  fail "the toolkit complained"
fi
echo "desktop-check: first start under a window manager is whole and quiet; maximised and back is whole"
