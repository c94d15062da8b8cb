#!/bin/sh
# Files that cannot be opened, as a user meets them, on the X server the caller gives:
#   unopened.sh PELISCA
# File > Open and the call a file of the command line takes tell each file with the system's reason and add no
# session (UnopenedFilesTests.lua, with few descriptors left); and a start given such a file on its command line tells
# it the same way. Root may read any file: the program then runs without that right, so that a file of mode 000 is one
# it cannot read.
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/unopened.XXXXXX") || exit 1

fail() {
  printf '%s\n' "$output"
  echo "unopened.sh: $1" >&2
  exit 1
}

launcher=
unreadable=yes
if [ "$(id -u)" -eq 0 ]; then
  if setpriv --bounding-set=-dac_override,-dac_read_search true 2>/dev/null; then
    launcher="setpriv --bounding-set=-dac_override,-dac_read_search"
  else
    unreadable=
    echo "unopened.sh: root cannot give up reading every file here: a file of mode 000 was not tried" >&2
  fi
fi

name="File > Open and the command line's call tell each file they cannot open and why, and add no session"
output=$(ulimit -n 256 && MAINWINDOW_UNOPENED=1 $launcher "$program" --testtype unit --testsuite mainwindow \
  --testcase "$name" 2>&1)
status=$?
[ $status -eq 0 ] && printf '%s\n' "$output" | grep -q '^[1-9][0-9]* passed, 0 failed' ||
  fail "\"$name\" did not pass (status $status)"

# started FILE REASON: a start given FILE on its command line tells it once, with the reason, and has no session.
started() {
  output=$($launcher "$program" --testtype probe --testsuite "$here/told.lua" "$1" 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "a start with $1: status $status"
  told=$(printf '%s\n' "$output" | grep '^told ')
  [ "$told" = "told \"$1\" could not be opened: $2." ] || fail "a start with $1 told: $told"
  printf '%s\n' "$output" | grep -qx 'sessions 0' || fail "a start with $1 has a session"
}

if [ -n "$unreadable" ]; then
  "$(dirname "$program")/capture-fixture" "$work/unreadable.kvl" 4 && chmod 000 "$work/unreadable.kvl" || exit 1
  started "$work/unreadable.kvl" "Permission denied"
fi
mkdir "$work/folder.kvl" && mkfifo "$work/pipe.kvl" || exit 1
started "$work/folder.kvl" "Is a directory"
started "$work/missing.kvl" "No such file or directory"
started "$work/pipe.kvl" "Not a regular file"
echo "unopened.sh: passed"
