#!/bin/sh
# A live session kept through ends the program did not choose, in three starts sharing one HOME:
#   recovery.sh PELISCA FAKE_RUNTIME
# For SIGTERM (a logout or shutdown) and SIGKILL (a crash): the first start captures a runtime's frames and stores a
# data limit with OK in Preferences, then gets the signal; the next start tells of the kept session by its name and
# the folder that keeps it, opens it on the alert's default button with the frames the first start had, and has the
# data limit stored by OK; the start after that tells of nothing.
# Then a session a crash left, with the folder of recovered captures on a file system without room for it (where the
# test may mount one): the next start tells once that it could not be kept, why and where it stays whole, and leaves
# no part of it in the data folder; the start after that tells nothing and leaves nothing either.
program=$1
runtime=$2
here=$(cd "$(dirname "$0")" && pwd)
base=$(mktemp -d "${TMPDIR:-/tmp}/recovery.XXXXXX") || exit 1
pid=

small=

fail() {
  echo "recovery.sh: $1" >&2
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$small" ] && umount "$small"
  for file in "$work"/out-* "$work"/stderr-* "$work/runtimes.log"; do
    [ -f "$file" ] && { echo "--- $file" >&2; cat "$file" >&2; }
  done
  exit 1
}

. "$here/../within.sh"

# start N PROBE: the program's start N running the probe, in the background; its standard output in out-N.
start() {
  SESSION_PROBE_STDERR=$work/stderr-$1
  export SESSION_PROBE_STDERR
  "$program" --testtype probe --testsuite "$here/recovery/$2" > "$work/out-$1" 2> "$work/stderr-$1" &
  pid=$!
}

# finish N: waits for the start N to end by itself with status 0.
finish() {
  wait "$pid"
  status=$?
  pid=
  [ $status -eq 0 ] || fail "start $1 ended with status $status"
}

# home NAME: a HOME and TMPDIR of their own for the starts that follow, in $work.
home() {
  work=$base/$1
  mkdir -p "$work/home" "$work/tmp" || exit 1
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
  XDG_STATE_HOME=$work/home/.local/state XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
  SESSION_FAKE_RUNTIME=$runtime SESSION_PROBE_WORK=$work
  export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME TMPDIR SESSION_FAKE_RUNTIME SESSION_PROBE_WORK
  kept="$XDG_DATA_HOME/Pelisca/Recovered Captures"
}

for signal in TERM KILL; do
  home $signal

  start 1 LiveRun.lua
  within test -f "$work/ready" || fail "SIG$signal: the first start did not get ready"
  kill -$signal "$pid"
  wait "$pid"
  status=$?
  pid=
  if [ $signal = TERM ]; then
    [ $status -eq 0 ] || fail "SIGTERM: the program ended with status $status, not as File > Exit does"
  fi
  live=$(sed -n 's/^live \([0-9]*\) frames$/\1/p' "$work/out-1")
  [ -n "$live" ] || fail "SIG$signal: the first start told no frames"

  RECOVERY_RUNS=1 start 2 Restarted.lua
  finish 2
  told=$(grep '^alert Sessions Recovered: ' "$work/out-2")
  [ -n "$told" ] || fail "SIG$signal: the next start told of no kept session"
  name=$(ls "$kept")
  case $name in
    "Telemetry "*.kvl) ;;
    *) fail "SIG$signal: the folder of recovered captures holds \"$name\"" ;;
  esac
  printf '%s\n' "$told" | grep -qF "$kept" || fail "SIG$signal: the alert does not name the folder"
  grep -qxF "$name" "$work/out-2" || fail "SIG$signal: the alert does not name the capture"
  grep -qx "run $live frames" "$work/out-2" || fail "SIG$signal: the kept session does not open with $live frames"
  grep -qx "data limit 3.25" "$work/out-2" || fail "SIG$signal: the data limit stored by OK is lost"

  RECOVERY_RUNS=0 start 3 Restarted.lua
  finish 3
  ! grep -q '^alert ' "$work/out-3" || fail "SIG$signal: the start after told again"
  [ "$(ls "$kept")" = "$name" ] || fail "SIG$signal: the capture left the folder of recovered captures"
done

home full
mkdir -p "$kept" || exit 1
if mount -t tmpfs -o size=64k,mode=0700 tmpfs "$kept" 2>/dev/null; then
  small=$kept
  live="$TMPDIR/vintar-profiler-$(id -u)/Morvane Performance Data"
  mkdir -m 700 "$(dirname "$live")" && mkdir -m 700 "$live" || exit 1
  "$runtime" file "$live/Telemetry 20210101T000000.kvl" 4000 || fail "no capture made"
  cp "$live/Telemetry 20210101T000000.kvl" "$work/original.kvl" || exit 1
  for n in 1 2; do
    RECOVERY_RUNS=0 start $n Restarted.lua
    finish $n
    [ -z "$(find "$kept" -type f)" ] || fail "start $n left a part of the session in the data folder: $(find "$kept")"
  done
  [ "$(grep -c '^alert ' "$work/out-1")" -eq 1 ] && grep -q '^alert Sessions Not Kept: ' "$work/out-1" \
    || fail "the start did not tell once that the session was not kept"
  grep -qxF "$live/Not Kept/Telemetry 20210101T000000.kvl (No space left on device)" "$work/out-1" \
    || fail "the alert does not say where the session is and why it was not kept"
  cmp -s "$work/original.kvl" "$live/Not Kept/Telemetry 20210101T000000.kvl" || fail "the session is not whole"
  ! grep -q '^alert ' "$work/out-2" || fail "the start after told again"
  umount "$kept"
  small=
else
  echo "recovery.sh: no right to mount a file system here; a data folder without room is not tried" >&2
fi
rm -rf "$base"
echo "recovery.sh: passed"
