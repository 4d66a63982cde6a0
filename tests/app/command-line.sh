#!/bin/sh
# --help and --version (and their short forms -h and -V) answer on standard output with status
# 0, without a display and without a window, and say nothing on standard error; --version gives
# the build's own version.  A start that cannot open its window (no display, or one that does
# not answer) says why on standard error and in the log, and ends with status 1.
#   tests/app/command-line.sh PROGRAM VERSION
set -eu
program=$1 version=$2
err=$(mktemp /tmp/qm-command-line-XXXXXX)
scratch=$(mktemp -d /tmp/qm-command-line-home-XXXXXX)
trap 'rm -f "$err"; rm -rf "$scratch"' EXIT
fail() { echo "command-line: $*" >&2; cat "$err" >&2; exit 1; }

for option in --version -V --help -h; do
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" 2>"$err") || status=$?
  [ "$status" -eq 0 ] || fail "$option ended with status $status"
  [ ! -s "$err" ] || fail "$option wrote to standard error"
  case $option in
    --version|-V) [ "$out" = "Quillmar Monitor $version" ] || fail "$option said: $out" ;;
    --help|-h) case $out in "Usage: quillmar-monitor [CONNECTION]"*) ;; *) fail "$option said: $out" ;; esac ;;
  esac
done

# As a user starts it, with the diagnostics in the log of a home of its own.
for display in unset :7391; do
  rm -rf "$scratch/home"
  mkdir "$scratch/home"
  status=0
  if [ "$display" = unset ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QM_DEBUG -u XDG_STATE_HOME HOME="$scratch/home" \
      timeout 60 "$program" >/dev/null 2>"$err" || status=$?
  else
    env -u WAYLAND_DISPLAY -u QM_DEBUG -u XDG_STATE_HOME HOME="$scratch/home" DISPLAY="$display" \
      timeout 60 "$program" >/dev/null 2>"$err" || status=$?
  fi
  [ "$status" -eq 1 ] || fail "without a display ($display) it ended with status $status"
  grep -q '^quillmar-monitor: .*DISPLAY' "$err" || fail "without a display ($display) it did not say why"
  grep -q 'DISPLAY' "$scratch/home/.local/state/quillmar-monitor/quillmar-monitor.log" ||
    fail "without a display ($display) the log did not say why"
done
echo "command-line: -h, --help, -V and --version answer without a display; a start without one says why"
