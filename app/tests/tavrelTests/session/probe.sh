#!/bin/sh
# A probe of this folder run by the program, its standard error kept where the probe reads the listening port from.
#   probe.sh PELISCA FAKE_RUNTIME SCRIPT [FRAMES]: with FRAMES, a capture file of that many frames, "Frames.kvl",
#   is opened as the program's FILE argument. With SESSION_PROBE_FILES set, the program may open that many files (its
#   soft and hard limit); with SESSION_PROBE_FILE_BLOCKS set, it may write no file larger than that many blocks (as the
#   shell counts them); with SESSION_PROBE_SECONDS set, the probe may run that long instead of two minutes.
program=$1
runtime=$2
script=$3
frames=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/session-probe.XXXXXX") || exit 1
SESSION_FAKE_RUNTIME=$runtime
SESSION_PROBE_WORK=$work
SESSION_PROBE_STDERR=$work/stderr
export SESSION_FAKE_RUNTIME SESSION_PROBE_WORK SESSION_PROBE_STDERR
set -- "$program" --testtype probe --testsuite "$script"
[ -z "$SESSION_PROBE_SECONDS" ] || set -- "$@" --testcase "$SESSION_PROBE_SECONDS"
if [ -n "$frames" ]; then
  "$runtime" file "$work/Frames.kvl" "$frames" || exit 1
  set -- "$@" "$work/Frames.kvl"
fi
(
  if [ -n "$SESSION_PROBE_FILES" ]; then
    ulimit -S -n "$SESSION_PROBE_FILES" && ulimit -H -n "$SESSION_PROBE_FILES" || exit 1
  fi
  if [ -n "$SESSION_PROBE_FILE_BLOCKS" ]; then
    ulimit -f "$SESSION_PROBE_FILE_BLOCKS" || exit 1
  fi
  exec "$@" 2>"$SESSION_PROBE_STDERR"
)
status=$?
cat "$SESSION_PROBE_STDERR" >&2
[ -f "$work/runtimes.log" ] && cat "$work/runtimes.log" >&2
exit $status
