#!/bin/sh
# A probe of this folder run by the program, its standard error kept where the probe reads the listening port from.
#   probe.sh PELISCA FAKE_RUNTIME SCRIPT [FRAMES]: with FRAMES, a capture file of that many frames, "Frames.kvl",
#   is opened as the program's FILE argument. With SESSION_PROBE_FILES set, the program may open that many files (its
#   soft and hard limit; the probe is skipped where the hard limit cannot be raised that far); with
#   SESSION_PROBE_FILE_BLOCKS set, it may write no file larger than that many blocks (as the shell counts them); with
#   SESSION_PROBE_SECONDS set, the probe may take that long (else 120 s); with SESSION_PROBE_WHOLE_FREES set, the
#   address sanitizer keeps no freed memory aside, so that the program's resident memory shows what it keeps; with
#   SESSION_PROBE_SLOW_STAT set to the slow file's stand-in library, the program loads it first and every look at the
#   status of "Slow.kvl" in the work folder waits SLOW_STAT_SECONDS (4), each noted in "slow-stat.log" there.
program=$1
runtime=$2
script=$3
frames=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/session-probe.XXXXXX") || exit 1
if [ -n "$SESSION_PROBE_WHOLE_FREES" ]; then
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0
  export ASAN_OPTIONS
fi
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
  if [ -n "$SESSION_PROBE_FILES" ] && ! ulimit -n "$SESSION_PROBE_FILES" 2>/dev/null; then
    echo "probe.sh: the limit on open files cannot be $SESSION_PROBE_FILES here (hard limit $(ulimit -H -n)), skipped" >&2
    exit 77
  fi
  if [ -n "$SESSION_PROBE_FILE_BLOCKS" ]; then
    ulimit -f "$SESSION_PROBE_FILE_BLOCKS" || exit 1
  fi
  if [ -n "$SESSION_PROBE_SLOW_STAT" ]; then
    LD_PRELOAD=$SESSION_PROBE_SLOW_STAT SLOW_STAT_PATH=$work/Slow.kvl SLOW_STAT_SECONDS=${SLOW_STAT_SECONDS:-4}
    SLOW_STAT_LOG=$work/slow-stat.log ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
    export LD_PRELOAD SLOW_STAT_PATH SLOW_STAT_SECONDS SLOW_STAT_LOG ASAN_OPTIONS
  fi
  exec "$@" 2>"$SESSION_PROBE_STDERR"
)
status=$?
cat "$SESSION_PROBE_STDERR" >&2
[ -f "$work/runtimes.log" ] && cat "$work/runtimes.log" >&2
exit $status
