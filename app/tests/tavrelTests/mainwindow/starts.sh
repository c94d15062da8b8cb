#!/bin/sh
# Starts of the program as a user makes them, on the X server the caller gives:
#   starts.sh PELISCA
# a capture named on the command line is the current run and the program listens on a port; a capture whose long
# value the loader reads again at the file's end opens whole; Ctrl+Q typed through the X server ends it with exit
# status 0; with --debugmenu File > Open offers every kind of file; under a file size limit (writes past it fail, as
# on a full disk) Save As keeps the file it would replace; a Save As that fails tells only its own error.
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

# passes NAME ARGUMENTS...: the case NAME of the suite, in a start with the further arguments, must pass.
passes() {
  name=$1
  shift
  output=$("$program" "$@" --testtype unit --testsuite mainwindow --testcase "$name" 2>&1)
  status=$?
  [ $status -eq 0 ] && printf '%s\n' "$output" | grep -q '^1 passed, 0 failed' ||
    fail "\"$name\" did not pass (status $status)"
}

output=$(MAINWINDOW_CAPTURE=$capture "$program" --testtype probe --testsuite "$here/current.lua" "$capture" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the capture on the command line: status $status"
printf '%s\n' "$output" | grep -q '^current 20 frames$' || fail "the capture is not the current run"
printf '%s\n' "$output" | grep -q '^listening on port [1-9][0-9]*$' || fail "no port"

# The loader's pieces cut a long value twice; it is read again with the values after it only at the file's end, and
# those refer to their own arrays: the whole run opens, its 20 frames after them.
long=${TMPDIR:-/tmp}/long-value.kvl
"$(dirname "$program")/capture-fixture" "$long" 21 --long-value || exit 1
output=$(MAINWINDOW_CAPTURE=$long "$program" --testtype probe --testsuite "$here/current.lua" "$long" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the capture with a long value: status $status"
printf '%s\n' "$output" | grep -q '^current 20 frames$' || fail "the capture with a long value did not open whole"

output=$("$program" --testtype probe --testsuite "$here/quit.lua" 2>&1)
status=$?
[ $status -eq 0 ] || fail "Ctrl+Q: status $status"

passes "with --debugmenu, Open's \"Everything\" takes each extension of its list as a pattern of its own" --debugmenu
passes "a Save As that fails tells the save's own error alone, no serious error before it"

# A capture of about 500 KB, written before the limit of 256 blocks (of 512 or 1024 bytes as the shell counts them);
# SIGXFSZ ignored, so that a write past the limit fails instead.
big=${TMPDIR:-/tmp}/full-disk.kvl
"$(dirname "$program")/capture-fixture" "$big" 10000 || exit 1
[ "$(wc -c < "$big")" -gt 262144 ] || fail "the capture is smaller than the limit"
(
  trap '' XFSZ
  ulimit -f 256
  export MAINWINDOW_FULL_DISK_CAPTURE="$big"
  passes "Save As over a file on a full disk keeps the old file's bytes and leaves no piece of the new one"
) || exit 1
echo "starts.sh: passed"
