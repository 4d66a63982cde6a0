#!/usr/bin/env bash
# Installs the built program into a scratch prefix (a folder name with a space, an umlaut, an
# apostrophe and bytes that are not UTF-8, as a user's may have), checks what the install put
# there, validates the desktop entry and starts the installed program under a virtual display
# on a script that ends in "quit", once in each kind of locale.  Fails when anything is missing
# or the program does not end by itself with status 0.
#   scripts/install-check.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}

scratch=$(mktemp -d /tmp/qm-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/Jörg's quillmar prefix $(printf '\xff\xfe')"
cmake --install "$build" --prefix "$prefix" >/dev/null

app="$prefix/lib/quillmar-monitor"
fail() { echo "install-check: $*" >&2; exit 1; }
[ -x "$app/quillmar-monitor" ] || fail "no program in $app"
[ -L "$prefix/bin/quillmar-monitor" ] && [ -x "$prefix/bin/quillmar-monitor" ] ||
  fail "no launcher in $prefix/bin"
[ "$(readlink -f "$prefix/bin/quillmar-monitor")" = "$(readlink -f "$app/quillmar-monitor")" ] ||
  fail "the launcher does not lead to the program"
for f in "devices.txt" "User Images" "Translation" "quillmardemo-house.txt" \
         "helpfiles/KRV208-2 Quillmar Monitor Help Files.pdf" "Icons/quillmar-monitor-256.png"; do
  [ -e "$app/$f" ] || fail "missing from the program's folder: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/quillmar-monitor.png" ] ||
    fail "no ${size}x${size} icon"
done
desktop-file-validate "$prefix/share/applications/quillmar-monitor.desktop"

# The first-run questions are answered already (language, small-screen warning), and the
# program runs from another folder than its own, through the launcher, with a home whose name
# is as odd as the prefix's, under each kind of locale: it must find its tables, pictures and
# catalog, play the script named on its command line (a name as odd, after an option that the
# toolkit takes for itself) and write its settings.
home="$scratch/home Jörg $(printf '\xe4')"
mkdir -p "$home"
script="$scratch/Jörg's script $(printf '\xff').txt"
cp "$root/tests/data/quit-script.txt" "$script"
cd /
for lang in C C.UTF-8 de_DE.UTF-8; do
  printf 'locale=57\nshownscreenwarning=1\n' >"$home/Quillmar Monitor.conf"
  status=0
  HOME="$home" LANG=$lang LC_ALL= timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$prefix/bin/quillmar-monitor" --name quillmar-monitor "$script" >"$scratch/run.log" 2>&1 ||
    status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$scratch/run.log" >&2
    fail "under LANG=$lang the installed program ended with status $status (124: it did not end by itself)"
  fi
  if grep -q "^Failed to open" "$scratch/run.log"; then
    grep "^Failed to open" "$scratch/run.log" >&2
    fail "under LANG=$lang the installed program did not find its files"
  fi
  grep -q '^view=' "$home/Quillmar Monitor.conf" ||
    fail "under LANG=$lang the installed program did not write its settings"
done
echo "install-check: installed program ran and ended by itself"
