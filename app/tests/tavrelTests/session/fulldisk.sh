#!/bin/sh
# A live session whose capture fills the one small file system that holds the temporary, data and state folders, as on a
# desktop of one partition (a tmpfs in a private mount namespace here, in a user namespace too for an ordinary user),
# for SIGTERM and for SIGKILL: the first start shows every frame its runtime sends while the capture stops where the
# disk is full, then meets its end; the next start, on the disk still full, offers the session as cut, with the frames
# it holds of those received, opens it with those and tells all it lacks. Skipped (77) where no private mount can be
# made.
#   fulldisk.sh PELISCA FAKE_RUNTIME
#   fulldisk.sh --inside PELISCA FAKE_RUNTIME BASE   (run by the first form in a namespace of its own)
here=$(cd "$(dirname "$0")" && pwd)
# The file system's size: the capture's room runs out a few dozen kilobytes into the runtime's frames.
disk_size=96k

if [ "$1" != "--inside" ]; then
  base=$(mktemp -d "${TMPDIR:-/tmp}/fulldisk.XXXXXX") || exit 1
  trap 'rm -rf "$base"' EXIT
  . "$here/../privatemounts.sh"
  if ! private_mounts; then
    echo "fulldisk.sh: no private mount namespace, skipped: $private_mounts_refused" >&2
    exit 77
  fi
  $in_private_mounts sh "$0" --inside "$1" "$2" "$base"
  exit $?
fi

program=$2
runtime=$3
base=$4
pid=

fail() {
  echo "fulldisk.sh: $1" >&2
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  for file in "$work"/out-* "$work"/stderr-* "$work/runtimes.log"; do
    [ -f "$file" ] && { echo "--- $file" >&2; cat "$file" >&2; }
  done
  exit 1
}

. "$here/../within.sh"
. "$here/cutoffer.sh"

# start N PROBE: the program's start N running the probe of recovery/, in the background; its standard output in out-N.
start() {
  SESSION_PROBE_STDERR=$work/stderr-$1
  export SESSION_PROBE_STDERR
  "$program" --testtype probe --testsuite "$here/recovery/$2" >"$work/out-$1" 2>"$work/stderr-$1" &
  pid=$!
}

for signal in TERM KILL; do
  work=$base/$signal
  disk=$work/disk
  mkdir -p "$work/home" "$disk" || exit 1
  if ! mount -t tmpfs -o size=$disk_size,mode=0700 fulldisk "$disk" 2>"$work/mount"; then
    echo "fulldisk.sh: no tmpfs for the folders, skipped: $(cat "$work/mount")" >&2
    exit 77
  fi
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
  TMPDIR=$disk/tmp XDG_DATA_HOME=$disk/data XDG_STATE_HOME=$disk/state
  SESSION_FAKE_RUNTIME=$runtime SESSION_PROBE_WORK=$work
  export HOME XDG_CONFIG_HOME XDG_CACHE_HOME TMPDIR XDG_DATA_HOME XDG_STATE_HOME SESSION_FAKE_RUNTIME SESSION_PROBE_WORK
  mkdir -p "$TMPDIR" "$XDG_DATA_HOME" "$XDG_STATE_HOME" || exit 1
  kept="$XDG_DATA_HOME/Pelisca/Recovered Captures"

  start 1 CutRun.lua
  within test -f "$work/ready" || fail "SIG$signal: the first start did not get ready"
  shown=$(sed -n 's/^frames \([0-9]*\)$/\1/p' "$work/out-1")
  ! printf x 2>/dev/null >"$disk/.probe" || fail "SIG$signal: the disk still takes bytes"
  kill -$signal "$pid"
  wait "$pid"
  status=$?
  pid=
  [ $signal = KILL ] || [ $status -eq 0 ] || fail "SIG$signal: the program ended with status $status"

  RECOVERY_RUNS=1 RECOVERY_FAILURES=1 start 2 Restarted.lua
  wait "$pid"
  status=$?
  pid=
  [ $status -eq 0 ] || fail "SIG$signal: the next start ended with status $status"
  cut_offer_told "SIG$signal" "$shown"
done
echo "fulldisk.sh: passed"
