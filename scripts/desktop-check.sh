#!/usr/bin/env bash
# Runs the program as a user meets it on a desktop: a virtual display with a window manager
# (openbox) that frames every window, and a home folder with no settings.
#  - First start: the language question opens without toolkit complaints; once it is answered
#    the connection dialog's inside is the whole of its background (a frame must not cut off
#    its buttons), the dialog opens centred on the main window and above it, a drag of its
#    header moves it, and its Cancel leaves the program running.
#  - The main window, moved by its title bar and closed, opens again where it was left, with
#    the connection dialog centred on it.
#  - Started as it was left maximised, with its saved place off the screen, the window opens
#    maximised with the dialog centred on it, and un-maximising it (a double click on its
#    title bar, twice over) brings back the saved size, whole on the screen.
#  - Started as it was left full screen, it opens full screen with the dialog centred on it.
#   scripts/desktop-check.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
program=$build/bin/quillmar-monitor
[ -x "$program" ] || { echo "desktop-check: no program at $program" >&2; exit 1; }
[ -x "$build/bin/quillmar-layout" ] ||
  { echo "desktop-check: no layout tool in $build/bin" >&2; exit 1; }
for tool in Xvfb openbox xdotool xwininfo xprop; do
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
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "the virtual display did not start"
export DISPLAY=":$(head -n 1 "$scratch/display")"
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# The connection dialog's size and its Cancel button, as the program lays the dialog out.
declare -A places
mkdir -p "$scratch/layout-home"
while read -r place_name place_rect; do
  places[$place_name]=$place_rect
done < <(cd "$build/bin" && HOME="$scratch/layout-home" NO_AT_BRIDGE=1 ./quillmar-layout 1000x700 \
  2>"$scratch/layout.log")
for place_name in dialog.inside dialog.cancel; do
  [ -n "${places[$place_name]:-}" ] ||
    fail "the layout names no place \"$place_name\": $(tail -n 3 "$scratch/layout.log")"
done
read -r _ _ dialog_w dialog_h <<<"${places[dialog.inside]}"
dialog_inside=${dialog_w}x$dialog_h
read -r cancel_x cancel_y cancel_w cancel_h <<<"${places[dialog.cancel]}"

# Runs the command every tenth of a second until it succeeds, up to the tenths given.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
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
# Waits up to 5 s for no visible window of this name.
window_gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# The window's frame on the screen, "left top width height": its inside and the frame's edges.
extents_of() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  echo "${extents:-0 0 0 0}"
}
frame_of() {
  xwininfo -id "$1" | awk -v e="$(extents_of "$1")" 'BEGIN {split(e, f, " ")}
    /Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
    END {print x - f[1], y - f[3], w + f[1] + f[2], h + f[3] + f[4]}'
}
# Succeeds when the two windows' frames have their centres within 4 pixels of each other.
centred_on() {
  local dl dt dw dh ml mt mw mh
  read -r dl dt dw dh < <(frame_of "$1")
  read -r ml mt mw mh < <(frame_of "$2")
  local dx=$(((2 * dl + dw) - (2 * ml + mw))) dy=$(((2 * dt + dh) - (2 * mt + mh)))
  [ "${dx#-}" -le 8 ] && [ "${dy#-}" -le 8 ]
}
# Waits up to 10 s for the dialog to be centred on the main window (which may still be
# settling on the screen); fails naming both frames.
check_centred() {
  for _ in $(seq 100); do
    centred_on "$1" "$2" && return 0
    sleep 0.1
  done
  fail "$3: the connection dialog at $(frame_of "$1") is not centred on the main window at $(frame_of "$2")"
}
# Waits up to 10 s for the window's frame to have its top-left corner within the pixels given
# (default 0) of left, top.
wait_frame_at() {
  local want_left=$2 want_top=$3 slack=${4:-0} left top width height
  for _ in $(seq 100); do
    read -r left top width height < <(frame_of "$1")
    local dx=$((left - want_left)) dy=$((top - want_top))
    [ "${dx#-}" -le "$slack" ] && [ "${dy#-}" -le "$slack" ] && return 0
    sleep 0.1
  done
  return 1
}
# The window-manager stacking of the two windows: succeeds when the first is above the second.
stacked_above() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# *//p' | tr -d , | tr ' ' '\n' |
    awk -v upper="$(printf '0x%x' "$1")" -v lower="$(printf '0x%x' "$2")" '
      tolower($1) == upper {u = NR} tolower($1) == lower {l = NR} END {exit !(u && l && u > l)}'
}
# A press at the screen point, the pointer moved by dx, dy in steps, and the release.
drag() {
  local x=$1 y=$2 dx=$3 dy=$4
  xdotool mousemove "$x" "$y" mousedown 1
  for step in 1 2 3 4 5; do
    xdotool mousemove $((x + dx * step / 5)) $((y + dy * step / 5))
    sleep 0.05
  done
  xdotool mouseup 1
}
# The height of the window's title bar (its frame's top edge).
title_bar_of() {
  local extents
  read -r -a extents < <(extents_of "$1")
  echo "${extents[2]}"
}
# Closes the main window as a user does (the window manager's Alt+F4) and waits up to 20 s for
# the program to end.
quit_program() {
  xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
  for _ in $(seq 200); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end when its window was closed"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}
stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}
quiet_toolkit() {
  if grep -E 'Gtk-(CRITICAL|WARNING)|GLib-.*CRITICAL' "$scratch/run.log" >&2; then
    fail "$1: the toolkit complained"
  fi
}
# Starts the program with this home folder, from this program folder, and further arguments.
start_program() {
  local home=$1 folder=$2
  shift 2
  (cd "$folder" && HOME="$home" NO_AT_BRIDGE=1 exec "./quillmar-monitor" "$@") \
    >"$scratch/run.log" 2>&1 &
  program_pid=$!
}
# Cancel, at its place in the dialog: the dialog goes and the program runs on.
cancel_dialog() {
  xdotool mousemove --window "$1" $((cancel_x + cancel_w / 2)) $((cancel_y + cancel_h / 2)) click 1
  window_gone "Connection Setup" || fail "$2: Cancel did not close the connection dialog"
  kill -0 "$program_pid" 2>/dev/null || fail "$2: the program ended after Cancel"
}

# ---- First start ---------------------------------------------------------------------------
home=$scratch/home
mkdir -p "$home"
start_program "$home" "$build/bin"

language=$(window_named "Language") || fail "no language question on the first start"
sleep 0.5
xdotool windowactivate --sync "$language" key --clearmodifiers Return

dialog=$(window_named "Connection Setup") || fail "no connection dialog after the language question"
main=$(window_named "Quillmar Monitor - .*") || fail "no main window on the first start"
inside_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
inside_is() { [ "$(inside_of "$1")" = "$2" ]; }
wait_for 50 inside_is "$dialog" "$dialog_inside" ||
  fail "the connection dialog's inside is $(inside_of "$dialog"), not $dialog_inside"
check_centred "$dialog" "$main" "first start"

# A click on the main window's title bar raises the main window, and its dialog with it.
read -r left top width height < <(frame_of "$main")
xdotool mousemove $((left + 40)) $((top + $(title_bar_of "$main") / 2)) click 1
wait_for 30 stacked_above "$dialog" "$main" || fail "the connection dialog is not above the main window"

# The dialog's header, beside its Language button, moves it.
read -r left top width height < <(frame_of "$dialog")
drag $((left + 150)) $((top + 40)) -120 -60
wait_frame_at "$dialog" $((left - 120)) $((top - 60)) 2 ||
  fail "a drag of the dialog's header from $left,$top by -120,-60 left it at $(frame_of "$dialog")"
cancel_dialog "$dialog" "first start"
quiet_toolkit "first start"

# ---- Moved, closed and started again -------------------------------------------------------
read -r left top width height < <(frame_of "$main")
drag $((left + width / 2)) $((top + $(title_bar_of "$main") / 2)) 130 110
wait_frame_at "$main" $((left + 130)) $((top + 110)) 2 ||
  fail "a drag of the title bar from $left,$top by 130,110 left the window at $(frame_of "$main")"
read -r left top width height < <(frame_of "$main")
quit_program "$main"

start_program "$home" "$build/bin"
dialog=$(window_named "Connection Setup") || fail "no connection dialog on the second start"
main=$(window_named "Quillmar Monitor - .*") || fail "no main window on the second start"
# The window manager may put the frame or the inside at the saved corner: within its edges.
slack=$(extents_of "$main" | awk '{m = 0; for (i = 1; i <= NF; i++) if ($i > m) m = $i; print m}')
wait_frame_at "$main" "$left" "$top" "$slack" ||
  fail "closed at $left,$top ${width}x$height, the window opened again at $(frame_of "$main")"
read -r _ _ width2 height2 < <(frame_of "$main")
[ "${width2}x$height2" = "${width}x$height" ] ||
  fail "closed at ${width}x$height, the window opened again at ${width2}x$height2"
check_centred "$dialog" "$main" "second start"
cancel_dialog "$dialog" "second start"
quiet_toolkit "second start"
stop_program

# ---- Maximised, and back -------------------------------------------------------------------
is_maximized() {
  local state
  state=$(xprop -id "$1" _NET_WM_STATE)
  [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}
# Succeeds when the window is maximised (1) or not (0).
maximized_is() {
  if is_maximized "$1"; then [ "$2" = 1 ]; else [ "$2" = 0 ]; fi
}
# A double click in the middle of the title bar, which maximises a window or restores it; tried
# up to three times, since a window manager that is still busy with the window takes the two
# clicks as two single ones.  Succeeds when the window is maximised (1) or not (0) after it.
toggle_maximized() {
  local left top width height bar
  for _ in 1 2 3; do
    read -r left top width height < <(frame_of "$1")
    bar=$(title_bar_of "$1")
    xdotool mousemove $((left + width / 2)) $((top + ${bar:-20} / 2)) click --repeat 2 --delay 80 1
    wait_for 30 maximized_is "$1" "$2" && return 0
  done
  return 1
}
# Succeeds when the window's frame is this size.
frame_size_is() {
  local left top width height
  read -r left top width height < <(frame_of "$1")
  [ "${width}x$height" = "$2" ]
}

mkdir -p "$scratch/home2"
printf '%s\n' locale=57 shownscreenwarning=1 windowmaximized=1 windowleft=$((screen_w + 200)) \
  windowtop=$((screen_h - 100)) windowwidth=1000 windowheight=700 >"$scratch/home2/Quillmar Monitor.conf"
start_program "$scratch/home2" "$build/bin"
main=$(window_named "Quillmar Monitor - .*") || fail "no main window on a start with saved settings"
wait_for 100 maximized_is "$main" 1 || fail "the window saved maximised did not open maximised"
dialog=$(window_named "Connection Setup") || fail "no connection dialog over the maximised window"
check_centred "$dialog" "$main" "maximised"
cancel_dialog "$dialog" "maximised"
for round in 1 2; do
  toggle_maximized "$main" 0 || fail "a double click on the title bar did not un-maximise the window"
  wait_for 50 frame_size_is "$main" 1000x700 || true
  read -r left top width height < <(frame_of "$main")
  [ "$width" = 1000 ] && [ "$height" = 700 ] ||
    fail "un-maximised ($round), the window is ${width}x$height, not the saved 1000x700"
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le "$screen_w" ] &&
    [ $((top + height)) -le "$screen_h" ] ||
    fail "un-maximised ($round), the window at $left,$top ${width}x$height is not whole on the ${screen_w}x$screen_h screen"
  [ $round = 2 ] && break
  toggle_maximized "$main" 1 || fail "a double click on the title bar did not maximise the window"
done
quiet_toolkit "maximised"
stop_program

# ---- Full screen ---------------------------------------------------------------------------
# Full screen needs the global setting, which lives beside the executable: a folder of the
# program's own, with the executable copied (the program's folder is the executable's) and
# everything else linked.
folder=$scratch/program
mkdir -p "$folder"
for file in "$build/bin"/*; do ln -s "$file" "$folder/"; done
rm -f "$folder/quillmar-monitor" "$folder/Quillmar Monitor.conf"
cp "$program" "$folder/"
echo fullscreen=1 >"$folder/Quillmar Monitor.conf"
mkdir -p "$scratch/home3"
printf '%s\n' locale=57 shownscreenwarning=1 windowfullscreen=1 windowleft=300 windowtop=200 \
  windowwidth=1000 windowheight=700 >"$scratch/home3/Quillmar Monitor.conf"
start_program "$scratch/home3" "$folder"
main=$(window_named "Quillmar Monitor - .*") || fail "no main window on a start saved full screen"
is_full_screen() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
wait_for 100 is_full_screen "$main" || fail "the window saved full screen did not open full screen"
dialog=$(window_named "Connection Setup") || fail "no connection dialog over the full-screen window"
check_centred "$dialog" "$main" "full screen"
stacked_above "$dialog" "$main" || fail "the connection dialog is not above the full-screen window"
cancel_dialog "$dialog" "full screen"
quiet_toolkit "full screen"
stop_program
echo "desktop-check: first start, a restart where the window was left, maximised and full screen are whole and in place"
