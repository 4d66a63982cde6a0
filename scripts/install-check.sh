#!/usr/bin/env bash
# Installs the built program, stripped, into a scratch prefix (a folder name with a space, an
# umlaut, an apostrophe and bytes that are not UTF-8, as a user's may have), checks what the
# install put there, validates the desktop entry and the AppStream metadata, asks the installed
# program for --help and --version without a display, and starts it under a virtual display on
# a script that ends in "quit", once in each kind of locale, and once more as a user does, when
# it must say nothing on the terminal.  Then builds the Debian package from the same install
# rules and checks it with lintian.  Last, on a fresh copy of the sources, follows the README
# as a new user does: scripts/run.sh, then its install and package steps, which must work
# straight after it, build nothing the package does not hold and write only into the build
# folder.  Fails when anything is missing or the program does not end by itself with status 0.
#   scripts/install-check.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac

scratch=$(mktemp -d /tmp/qm-install-XXXXXX)
# The fresh copy lies in the checkout, under a name git ignores, so that the compiler cache
# serves its build as it serves the checkout's own.
fresh=$(mktemp -d "$root/build-fresh-XXXXXX")
trap 'rm -rf "$scratch" "$fresh"' EXIT
prefix="$scratch/Jörg's quillmar prefix $(printf '\xff\xfe')"
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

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
for f in share/man/man1/quillmar-monitor.1.gz share/doc/quillmar-monitor/copyright \
         share/doc/quillmar-monitor/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "missing: $f"
done
file -L "$app/quillmar-monitor" | grep -q ', stripped' || fail "the installed program is not stripped"
# The desktop entry and the metadata share their id.  A prefix that is not UTF-8 cannot be
# written in a desktop entry: the entry then names the launcher alone.
entry=$(find "$prefix/share/applications" -name '*.desktop')
id=$(basename "$entry" .desktop)
[ -f "$prefix/share/metainfo/$id.metainfo.xml" ] || fail "no metadata for the desktop entry $id"
desktop-file-validate "$entry"
grep -qx 'Exec=quillmar-monitor' "$entry" || fail "the desktop entry names another launcher: $(grep ^Exec= "$entry")"
# Without the network: the screenshot's address is not fetched.
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$scratch/validate.log" ||
  { cat "$scratch/validate.log" >&2; fail "the AppStream metadata does not validate"; }

# --help and --version need no display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quillmar-monitor" --version) ||
  fail "--version ended with status $?"
[[ $out == "Quillmar Monitor "[0-9]* ]] || fail "--version said: $out"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quillmar-monitor" --help | grep -q '^Usage: ' ||
  fail "--help gave no usage"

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
  HOME="$home" LANG=$lang LC_ALL= QM_DEBUG=1 timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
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

# As a user starts it from a terminal: nothing on the terminal, the diagnostics in the log.
log="$home/.local/state/quillmar-monitor/quillmar-monitor.log"
rm -f "$log"
status=0
HOME="$home" NO_AT_BRIDGE=1 timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
  env -u QM_DEBUG "$prefix/bin/quillmar-monitor" "$script" >"$scratch/run.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "started as a user, the installed program ended with status $status"
if [ -s "$scratch/run.log" ]; then
  head -n 20 "$scratch/run.log" >&2
  fail "started as a user, the installed program wrote to the terminal"
fi
[ -s "$log" ] || fail "started as a user, the installed program wrote no log at $log"
echo "install-check: installed program ran and ended by itself"

# ---- The Debian package ----------------------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { tail -n 20 "$scratch/cpack.log" >&2; fail "the Debian package was not built"; }
deb=$(find "$scratch/package" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || fail "cpack made no package"
dpkg-deb -f "$deb" Depends | grep -q 'libwxgtk3.2' || fail "the package does not depend on the toolkit"
dpkg-deb -x "$deb" "$scratch/unpacked"
grep -qx 'Exec=/usr/bin/quillmar-monitor' "$scratch/unpacked/usr/share/applications/$id.desktop" ||
  fail "the package's desktop entry does not name /usr/bin/quillmar-monitor"
appstreamcli validate --no-net "$scratch/unpacked/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the package's AppStream metadata does not validate"
# lintian warns when it runs as root, as CI does; that line is not about the package.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
  fail "lintian found faults in the package"
echo "install-check: the Debian package $(basename "$deb") passes lintian"

# ---- The README's steps after scripts/run.sh, on a fresh copy ----------------------------------
# Every file git tracks or would track, as they stand in the checkout; the build folders stay.
git -C "$root" ls-files -z --cached --others --exclude-standard |
  (cd "$root" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) |
  tar -xf - -C "$fresh"
cd "$fresh"
# run.sh passes its arguments on: --version starts the program and ends it without a display.
env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh --version >"$scratch/fresh-run.log" 2>&1 ||
  { tail -n 20 "$scratch/fresh-run.log" >&2; fail "scripts/run.sh failed on a fresh copy"; }
grep -q '^Quillmar Monitor [0-9]' "$scratch/fresh-run.log" || fail "scripts/run.sh did not start the program"
cmake --install build --prefix "$scratch/readme prefix" --strip >"$scratch/fresh-install.log" 2>&1 ||
  { tail -n 5 "$scratch/fresh-install.log" >&2; fail "the README's install step failed after scripts/run.sh"; }
for f in bin/quillmar-monitor share/man/man1/quillmar-monitor.1.gz \
         "share/applications/$id.desktop" share/doc/quillmar-monitor/changelog.gz; do
  [ -e "$scratch/readme prefix/$f" ] || fail "the README's install step after scripts/run.sh left out $f"
done
cpack -G DEB --config build/CPackConfig.cmake >"$scratch/fresh-cpack.log" 2>&1 ||
  { tail -n 20 "$scratch/fresh-cpack.log" >&2; fail "the README's package step failed after scripts/run.sh"; }
built=$(find build/bin -maxdepth 1 -type f -perm -u+x ! -name quillmar-monitor -printf '%f ')
[ -z "$built" ] || fail "the package step built what the package does not hold: $built"
stray=$(find . -path ./build -prune -o \( -name '_CPack_Packages' -o -name '*.deb' \) -print)
[ -z "$stray" ] || fail "the package step wrote outside the build folder: $stray"
deb=$(find build/package -maxdepth 1 -name '*.deb')
[ -n "$deb" ] && dpkg-deb -c "$deb" | grep -q '/usr/share/man/man1/quillmar-monitor.1.gz$' ||
  fail "the package step made no package with the manual page in build/package"
echo "install-check: the README's install and package steps work straight after scripts/run.sh"
