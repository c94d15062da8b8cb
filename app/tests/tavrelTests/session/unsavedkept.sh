#!/bin/sh
# Sessions the window shows unsaved kept at an end the program did not choose, in three starts sharing one HOME:
#   unsavedkept.sh PELISCA FAKE_RUNTIME
# For SIGTERM (a logout) and the loss of the display: the first start (recovery/SavedRuns.lua) shows unsaved three
# sessions whose saved files left their names (replaced by another session's save, removed, renamed) and one never
# saved, beside a session saved and unchanged, then meets its end; the next start offers the four under their names and
# opens each with every frame it showed, the session saved and unchanged not among them; the start after that tells of
# nothing.
program=$1
runtime=$2
here=$(cd "$(dirname "$0")" && pwd)
base=$(mktemp -d "${TMPDIR:-/tmp}/unsavedkept.XXXXXX") || exit 1
pid=
xserver=
data=

. "$here/../within.sh"
. "$here/starts.sh"

# kept_names FOLDER: the names of the captures in the folder, a live capture's stamp left out, in order on one line.
kept_names() {
  ls "$1" 2>/dev/null | sed 's/^Telemetry .*\.kvl$/Telemetry STAMP.kvl/' | tr '\n' ' '
}

# frames_listed PATTERN N: the numbers of frames on the lines of the start N's output that the sed pattern picks,
# ascending, on one line.
frames_listed() {
  sed -n "$1" "$work/out-$2" | sort -n | tr '\n' ' '
}

for signal in TERM DISPLAY; do
  home $signal
  what=SIG$signal
  [ $signal = DISPLAY ] && what="the display's loss" && private_display
  start 1 SavedRuns.lua
  told_or_ended ready || fail "$what: the first start ended before it was ready"
  meet_end $signal "$what"
  shown=$(frames_listed 's/^shown \([0-9]*\) frames$/\1/p' 1)
  expected="Removed.kvl Renamed.kvl Replaced.kvl Telemetry STAMP.kvl "
  names=$(kept_names "$kept/.untold")
  [ "$names" = "$expected" ] || fail "$what: right after the end the recovered captures hold $names"

  RECOVERY_RUNS=4 start 2 Restarted.lua
  finish 2
  grep -q '^alert Sessions Recovered: ' "$work/out-2" || fail "$what: the next start told of no kept session"
  names=$(kept_names "$kept")
  [ "$names" = "$expected" ] || fail "$what: the next start offers $names"
  opened=$(frames_listed 's/^run \([0-9]*\) frames$/\1/p' 2)
  [ "$opened" = "$shown" ] || fail "$what: the kept sessions open with $opened frames, not the $shown they showed"
  echo "unsavedkept.sh: $what: kept $names, opened with $opened frames"

  RECOVERY_RUNS=0 start 3 Restarted.lua
  finish 3
  ! grep -q '^alert ' "$work/out-3" || fail "$what: the start after told again"
done
rm -rf "$base"
echo "unsavedkept.sh: passed"
