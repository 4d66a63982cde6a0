#!/usr/bin/env bash
# Rebuilds the help document from docs/help/help.html and pictures of the program's screens:
#   scripts/make-help.sh
# It builds the program and its layout tool when they are missing, takes the screens with
# scripts/screenshots.sh (and one turned 3D view itself), and writes
#   data/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf
# with weasyprint.  Commit the PDF: the build only copies it.
# Debian packages: weasyprint, xvfb, xauth, imagemagick (import), xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=$root/build/bin/quillmar-monitor
output="$root/data/helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf"
screens=$root/build/help-screens

# The screens are taken with the program and the layout tool that says where to click.
if [ ! -x "$program" ] || [ ! -x "$root/build/bin/quillmar-layout" ]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j4 --target quillmar-monitor quillmar-layout
fi

rm -rf "$screens"
mkdir -p "$screens"
scripts/screenshots.sh "$screens"

# take <guide name> <screenshot> [crop]: one of those screens under the guide's name, cut to
# the part the guide shows.
take() {
  local from="$screens/$2.png"
  if [ -n "${3:-}" ]; then
    convert "$from" -crop "$3" +repage "$screens/$1.png"
  else
    cp "$from" "$screens/$1.png"
  fi
}
take connection 01-connection-dialog
take matrix 02-house-matrix
take network 03-house-network
take device-panel 08-device-panel 560x400+0+0
take walktest 12-walk-test-panel 170x330+824+0

# shot <name> <user settings lines> <pointer action> [program arguments]: one screen, taken
# when the program has settled, after the pointer action (xdotool arguments, or empty).
shot() {
  local name=$1 settings=$2 action=$3
  shift 3
  local home
  home=$(mktemp -d /tmp/qm-help-home-XXXXXX)
  printf 'locale=57\nshownscreenwarning=1\nwindowleft=0\nwindowtop=0\nwindowwidth=1024\nwindowheight=768\n%b' \
    "$settings" >"$home/Quillmar Monitor.conf"
  HOME=$home xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    out=$1 action=$2
    shift 2
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 8
    if [ -n "$action" ]; then xdotool $action; sleep 1; fi
    import -window root "$out"
    kill "$pid"
    wait "$pid" 2>/dev/null || true' _ "$screens/$name.png" "$action" "$program" "$@"
  rm -rf "$home"
}

# The 3D network view turned a little by a drag, so that the depth shows.
shot network-3d "view=1\n3dview=1\n" \
  "mousemove 150 600 mousedown 1 sleep 0.3 mousemove 190 570 sleep 0.3 mousemove 230 540 sleep 0.3 mouseup 1 sleep 2" \
  quillmardemo-house.txt

work=$(mktemp -d /tmp/qm-help-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp docs/help/help.html docs/help/help.css "$work/"
ln -s "$screens" "$work/screens"
mkdir -p "$(dirname "$output")"
weasyprint "$work/help.html" "$output"
echo "make-help: wrote $output"
