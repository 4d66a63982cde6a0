#!/bin/sh
# --help and --version answer on standard output with status 0, without a display and without
# a window, and say nothing on standard error; --version gives the build's own version.
#   tests/app/command-line.sh PROGRAM VERSION
set -eu
program=$1 version=$2
err=$(mktemp /tmp/qm-command-line-XXXXXX)
trap 'rm -f "$err"' EXIT
fail() { echo "command-line: $*" >&2; cat "$err" >&2; exit 1; }

for option in --version --help; do
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" 2>"$err") || status=$?
  [ "$status" -eq 0 ] || fail "$option ended with status $status"
  [ ! -s "$err" ] || fail "$option wrote to standard error"
  case $option in
    --version) [ "$out" = "Quillmar Monitor $version" ] || fail "--version said: $out" ;;
    --help) case $out in "Usage: quillmar-monitor [CONNECTION]"*) ;; *) fail "--help said: $out" ;; esac ;;
  esac
done
echo "command-line: --help and --version answer without a display"
