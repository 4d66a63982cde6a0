#!/usr/bin/env bash
# Takes one picture of every screen of the window program, for looking at them at their real
# size:
#   scripts/screenshots.sh [FOLDER]      (default build/screenshots)
#   QM_SCREENS='panel|dialog' scripts/screenshots.sh    only the screens whose names match
#   QM_LOCALE=87 QM_SIZE=800x600 scripts/screenshots.sh  another language (its number in the
#                    language table; 87 is German) or window size
#   QM_SCREEN=1024x600 scripts/screenshots.sh   another screen size (default 1280x1024); a
#                    window larger than the screen opens shrunk to it
#
# Each screen is one run of build/bin/quillmar-monitor on a virtual display of its own, with a
# scratch HOME whose settings answer the first-run questions and place a 1000 x 700 window at
# the top left.  The program is driven by what it reads itself: playback files built from the
# shipped demonstrations (their lines with the times taken out, so a demonstration has played
# in a moment, followed by the window's script lines "view", "view3d" and "wait"), and by mouse
# clicks (xdotool) at the places the program's own layout gives (build/bin/quillmar-layout).
# Every wait is bounded, and every program is stopped by its process id.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

out=${1:-build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)

bin=$root/build/bin
program=$bin/quillmar-monitor
if [ ! -x "$program" ] || [ ! -x "$bin/quillmar-layout" ]; then
  echo "No program or layout tool in $bin: build them first (scripts/build.sh)." >&2
  exit 1
fi
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "Missing $tool: run scripts/setup.sh." >&2; exit 1; }
done

# The program's diagnostics go to standard error, into the log shown when a screen fails.
export QM_DEBUG=${QM_DEBUG:-1}
work=$(mktemp -d /tmp/qm-screenshots-XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses, and a virtual screen on it.  It stays as it is when its last
# program leaves: one that resets turns away a program that starts meanwhile.
display=""
for n in $(seq 170 230); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || { echo "No free display number." >&2; exit 1; }
screen=${QM_SCREEN:-1280x1024}
Xvfb ":$display" -screen 0 "${screen}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "The virtual display did not start." >&2; exit 1; }

# ---- The layout the clicks aim at -----------------------------------------------------------
# The program's own layout step says where everything is (build/bin/quillmar-layout), for the
# window's client size and the house's 13 learnt of 32 device slots; a place it does not name
# ends the run here rather than letting a click miss.
size=${QM_SIZE:-1000x700}
saved_w=${size%x*} saved_h=${size#*x}
# The program fits the saved window onto the screen; with no window manager it opens at (0, 0).
W=$((saved_w < ${screen%x*} ? saved_w : ${screen%x*}))
H=$((saved_h < ${screen#*x} ? saved_h : ${screen#*x}))
declare -A places
mkdir -p "$work/layout-home"
while read -r place_name place_rect; do
  places[$place_name]=$place_rect
done < <(cd "$bin" && HOME="$work/layout-home" ./quillmar-layout "${W}x$H" 13/32 2>"$work/layout.log")
for place_name in button.attributes button.learn button.delete button.walktest expander \
  loggingtrigger unit.first dialog.demo; do
  if [ -z "${places[$place_name]:-}" ]; then
    echo "The layout names no place \"$place_name\"; it said:" >&2
    tail -n 5 "$work/layout.log" >&2
    exit 1
  fi
done
# centre NAME: the middle of a named place, as "x,y".
centre() {
  local left top width height
  read -r left top width height <<<"${places[$1]}"
  echo "$((left + width / 2)),$((top + height / 2))"
}

# ---- Playback files --------------------------------------------------------------------
# A demonstration without its pacing (and without its closing script and control lines, which
# would hold or restart it), then the given script lines.
playback() {
  local demo=$1 name=$2
  shift 2
  local file="$work/$name.txt"
  awk '!/^#/ && NF && $2 != "restart" && $2 != "button" && $2 != "wait" { $1 = "0.0"; print }' \
    "$bin/$demo" >"$file"
  local line
  for line in "$@"; do
    echo "$line" >>"$file"
  done
  echo "$file"
}

# ---- Capturing ---------------------------------------------------------------------------
# capture_still WINDOW FILE: saves the window once two pictures of it taken 0.4 s apart are the
# same, so that nothing that eases (units sliding into place, the activity meters running down)
# is caught on its way; a window that never holds still (something blinks) is saved as it is
# after about 15 s.
capture_still() {
  local window=$1 file=$2
  timeout 20 import -window "$window" "$file" 2>/dev/null || return 1
  for _ in $(seq 30); do
    sleep 0.4
    timeout 20 import -window "$window" "$work/still.png" 2>/dev/null || return 1
    [ "$(compare -metric AE "$file" "$work/still.png" null: 2>&1)" = 0 ] && return 0
    mv "$work/still.png" "$file"
  done
  return 0
}

# ---- One screen ------------------------------------------------------------------------
# shot NAME SETTLE URI [POINT ...]: starts the program on URI (empty for none), waits until its
# window is up and SETTLE seconds more, and clicks at each point "x,y" in turn; "hover:x,y"
# only moves the pointer there, "double:x,y" clicks twice and "in:x,y" clicks at x,y of the
# program's newest window.  Then it saves the program's newest top-level window as NAME.png.
shot() {
  local name=$1 settle=$2 uri=$3
  shift 3
  if [ -n "${QM_SCREENS:-}" ] && ! [[ $name =~ $QM_SCREENS ]]; then
    return 0
  fi
  local home="$work/home-$name"
  mkdir -p "$home"
  printf '%s\n' locale=${QM_LOCALE:-57} shownscreenwarning=1 windowleft=0 windowtop=0 \
    windowwidth=$saved_w windowheight=$saved_h >"$home/Quillmar Monitor.conf"
  local args=()
  [ -n "$uri" ] && args=("$uri")
  (cd "$bin" && HOME="$home" exec timeout 60 "$program" "${args[@]}") \
    >"$work/$name.log" 2>&1 &
  program_pid=$!
  local window=""
  # A loaded machine takes a while to start the toolkit; half a minute at most.
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --pid "$program_pid" --name '.+' 2>/dev/null | tail -n 1 || true)
    [ -z "$window" ] && window=$(xdotool search --onlyvisible --name '^(Quillmar Monitor|Connection Setup)' 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "  $name: no window appeared; the program said:" >&2
    tail -n 5 "$work/$name.log" >&2
  else
    sleep "$settle"
    local point xy hover=0
    for point in "$@"; do
      xy=${point#*:}
      if [[ $point == in:* ]]; then
        local X Y WIDTH HEIGHT SCREEN newest
        newest=$(xdotool search --onlyvisible --pid "$program_pid" --name '.+' 2>/dev/null | tail -n 1 || true)
        eval "$(xdotool getwindowgeometry --shell "${newest:-$window}")"
        xy="$((X + ${xy%,*})),$((Y + ${xy#*,}))"
      fi
      case $point in
        hover:*) xdotool mousemove "${xy%,*}" "${xy#*,}"; hover=1 ;;
        double:*) xdotool mousemove "${xy%,*}" "${xy#*,}" click --repeat 2 --delay 80 1 ;;
        *) xdotool mousemove "${xy%,*}" "${xy#*,}" click 1 ;;
      esac
      sleep 0.7
    done
    # Away from the toolbar, so no hover label hides what the click opened.
    [ $# -gt 0 ] && [ $hover -eq 0 ] && xdotool mousemove 5 $((H - 3)) && sleep 0.5
    # A dialog the program opened is the screen to show, not the main window behind it: the
    # program's newest window, whatever its title in the language shown; and by its title, a
    # window that the search by process does not find.
    local newest
    newest=$(xdotool search --onlyvisible --pid "$program_pid" --name '.+' 2>/dev/null | tail -n 1 || true)
    [ -n "$newest" ] && window=$newest
    local dialog
    dialog=$(xdotool search --onlyvisible --name '^Connection Setup$' 2>/dev/null | tail -n 1 || true)
    [ -n "$dialog" ] && window=$dialog
    # So is the demonstration chooser, which the dialog's Demo button opens.
    local chooser
    chooser=$(xdotool search --onlyvisible --name '^Demo$' 2>/dev/null | tail -n 1 || true)
    [ -n "$chooser" ] && window=$chooser
    capture_still "$window" "$out/$name.png" ||
      echo "  $name: could not capture the screen" >&2
    # The recording caption blinks once a second: of two pictures half a second apart, the
    # one with more in it shows the caption.
    if [[ $name == *recording* ]]; then
      sleep 0.5
      timeout 20 import -window "$window" "$work/again.png" 2>/dev/null &&
        [ "$(stat -c %s "$work/again.png")" -gt "$(stat -c %s "$out/$name.png")" ] &&
        mv "$work/again.png" "$out/$name.png"
    fi
    echo "  $out/$name.png"
  fi
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

echo "Taking screenshots into $out"

# The connection dialog, as a first start without a connection opens it, and the chooser of
# its Demo button.
shot 01-connection-dialog 1 ""
shot 01-demo-chooser 1 "" "in:$(centre dialog.demo)"

n=2
for demo in house extended; do
  file=quillmardemo-$demo.txt
  shot "$(printf %02d $n)-$demo-matrix" 2 "$(playback "$file" "$demo-matrix" "0.2 view 0" "0.2 wait")"
  n=$((n + 1))
  shot "$(printf %02d $n)-$demo-network" 3 "$(playback "$file" "$demo-network" "0.2 view 1" "0.2 view3d 0" "0.2 wait")"
  n=$((n + 1))
  shot "$(printf %02d $n)-$demo-3d" 4 "$(playback "$file" "$demo-3d" "0.2 view 1" "0.2 view3d 1" "0.2 wait")"
  n=$((n + 1))
done

house_matrix=$(playback quillmardemo-house.txt house-panels "0.2 view 0" "0.2 wait")
# The first unit of the matrix.
unit=$(centre unit.first)
shot 08-device-panel 2 "$house_matrix" "$unit"
shot 09-learn-panel 2 "$house_matrix" "$(centre button.learn)"
shot 10-delete-panel 2 "$house_matrix" "$(centre button.delete)"
shot 11-attribute-panel 2 "$house_matrix" "$(centre button.attributes)" "$unit"
shot 12-walk-test-panel 2 "$house_matrix" "$(centre button.walktest)"
shot 13-broadcast 2 "$(playback quillmardemo-house.txt house-broadcast "0.2 view 0" \
  '0.0 0 broadcast 1 bcpending "1 2 3 4 5 6 7 8 9 10 11 12 13"' \
  '0.5 0 bcpending "6 7 8 9 10 11 12 13"' "0.2 wait")"
shot 14-expander-information 2 "$house_matrix" "$(centre expander)"
extended_matrix=$(playback quillmardemo-extended.txt extended-selector "0.2 view 0" "0.2 wait")
shot 15-expander-selector 2 "$extended_matrix"
shot 16-signal-security 3 "$(playback quillmardemo-house.txt house-security "0.2 view 1" "0.2 view3d 0" "0.2 wait")"

# A recording started by a double click on the logging trigger, and the name of the unit under
# the pointer on the information line.
shot 17-recording 2 "$house_matrix" "double:$(centre loggingtrigger)"
shot 18-hovered-unit 2 "$house_matrix" "hover:$unit"

echo "Screenshots are in $out"
