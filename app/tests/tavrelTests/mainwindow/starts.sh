#!/bin/sh
# Starts of the program as a user makes them, on the X server the caller gives:
#   starts.sh PELISCA
# a capture named on the command line is the current run and the program listens on a port; Ctrl+Q typed through
# the X server ends it with exit status 0.
program=$1
here=$(cd "$(dirname "$0")" && pwd)
capture=${TMPDIR:-/tmp}/command-line.kvl
# 21 frame entries: the run shows 20 frames.
"$(dirname "$program")/capture-fixture" "$capture" 21 || exit 1

fail() {
  printf '%s\n' "$output"
  echo "starts.sh: $1" >&2
  exit 1
}

output=$(MAINWINDOW_CAPTURE=$capture "$program" --testtype probe --testsuite "$here/current.lua" "$capture" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the capture on the command line: status $status"
printf '%s\n' "$output" | grep -q '^current 20 frames$' || fail "the capture is not the current run"
printf '%s\n' "$output" | grep -q '^listening on port [1-9][0-9]*$' || fail "no port"

output=$("$program" --testtype probe --testsuite "$here/quit.lua" 2>&1)
status=$?
[ $status -eq 0 ] || fail "Ctrl+Q: status $status"
echo "starts.sh: passed"
