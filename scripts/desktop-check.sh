#!/usr/bin/env bash
# Runs the program's first start as a user meets it on a desktop: a virtual display with a
# window manager (openbox) that frames every window, and a home folder with no settings.
# Checks that the language question opens without toolkit complaints, that once it is answered
# the connection dialog's inside is the whole of its background (a frame must not cut off its
# buttons), and that the dialog's Cancel leaves the program running.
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
echo "desktop-check: first start under a window manager is whole and quiet"
