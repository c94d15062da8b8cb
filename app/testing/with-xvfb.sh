#!/bin/sh
# Runs a command on a private X server of one 1920x1200 screen of depth 24, started and stopped around it:
#   with-xvfb.sh [--offscreen] COMMAND...
# --offscreen runs the command on Qt's offscreen platform instead. Exit status the command's; 77 (skipped) when
# Xvfb is not installed or does not start.
if [ "$1" = "--offscreen" ]; then
  shift
  QT_QPA_PLATFORM=offscreen exec "$@"
fi
command -v Xvfb >/dev/null 2>&1 || { echo "with-xvfb: no Xvfb, skipped" >&2; exit 77; }
folder=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$folder"' EXIT
# The server writes its display number once it accepts clients.
tries=0
until grep -q '^[0-9][0-9]*$' "$folder/display" 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ] || ! kill -0 $server 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start, skipped" >&2
    cat "$folder/log" >&2
    exit 77
  fi
  sleep 0.1
done
DISPLAY=:$(cat "$folder/display") QT_QPA_PLATFORM=xcb "$@"
