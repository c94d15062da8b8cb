#!/bin/sh
# A live session kept through ends the program did not choose, in three starts sharing one HOME:
#   recovery.sh PELISCA FAKE_RUNTIME
# For SIGTERM (a logout or shutdown), SIGKILL (a crash), the loss of the display (its X server ends at a logout
# before any signal comes) and SIGTERM while the runtime streams 70,000 frames a second: the first start captures a
# runtime's frames, among them a 3D upload written in pieces, shows them all in its session while the runtime is
# silent, and stores a data limit with OK in Preferences, then meets its end; SIGTERM ends it within 10 seconds; the
# capture is whole in the folder of recovered captures as soon as the program has ended (after a crash: once the next
# start has swept the live captures); the next start tells of the kept session by its name and the folder that keeps
# it, opens it on the alert's default button with every frame sent (amid the stream: more than before it), and has the
# data limit stored by OK; the start after that tells of nothing.
# The same for SIGTERM amid the load of a long trace (about 260 MB) that the first start opens last, when the program
# has read a share of it drawn from a seed (RECOVERY_SEED, else the time; the script prints it): the program stops the
# load and ends within 10 seconds.
# Then a session whose live capture a file size limit cut (as a full temporary folder does), kept at SIGTERM: the next
# start offers it as cut, with the frames it holds of those received, and opening it tells all it lacks.
# Then a session a crash left, with the data folder on another file system than the live captures' (shared memory or
# a temporary folder on another device) and the starts under a file size limit that the session outgrows: the next
# start tells once that it could not be kept, why and where it stays whole, and leaves no part of it in the data
# folder; the start after that tells nothing and leaves nothing either.
program=$1
runtime=$2
here=$(cd "$(dirname "$0")" && pwd)
base=$(mktemp -d "${TMPDIR:-/tmp}/recovery.XXXXXX") || exit 1
pid=
xserver=
# The runtime of LiveRun.lua sends 20 frames, the upload and 200 frames; a crash keeps every byte, so the session
# kept after SIGKILL opens with the frames of the whole stream, which the other ends keep too.
frames=
# The full case's data folder on another file system, and the file size limit of its starts (in the shell's blocks).
data=
file_blocks=
# The load case's trace and how much of it the program has read when SIGTERM comes, in percent.
trace=
point=

. "$here/../within.sh"
. "$here/starts.sh"
. "$here/cutoffer.sh"

# other_file_system: prints a new private folder on another file system than TMPDIR's; nothing when none is at hand.
other_file_system() {
  for candidate in /dev/shm /var/tmp /tmp; do
    [ -d "$candidate" ] && [ "$(stat -c %d "$candidate")" != "$(stat -c %d "$TMPDIR")" ] || continue
    mktemp -d "$candidate/recovery-data.XXXXXX" 2>/dev/null && return
  done
}

# kept_bytes: the sizes of the captures in the folder of recovered captures, hidden ones included.
kept_bytes() {
  find "$kept" -type f -name 'Telemetry *.kvl' -exec wc -c {} + 2>/dev/null | sed -n 's/^ *\([0-9]*\) .*kvl$/\1/p'
}

# write_trace FILE SPANS: a trace of four threads, each with SPANS spans of two levels, begin and end events.
write_trace() {
  awk -v spans="$2" 'BEGIN {
    event = "{\"pid\":1,\"tid\":%d,\"ts\":%d,\"ph\":\"%s\",\"cat\":\"work\",\"name\":\"%s\"},"
    printf "{\"traceEvents\":["
    for (tid = 1; tid <= 4; tid++)
      printf "{\"pid\":1,\"tid\":%d,\"ph\":\"M\",\"name\":\"thread_name\",\"args\":{\"name\":\"Worker %d\"}},", tid, tid
    for (i = 0; i < spans; i++)
      for (tid = 1; tid <= 4; tid++) {
        printf event, tid, i * 100, "B", "Frame"
        printf event, tid, i * 100 + 10, "B", "Step " i % 16
        printf event, tid, i * 100 + 60, "E", ""
        printf event, tid, i * 100 + 90, "E", ""
      }
    print "{\"pid\":1,\"tid\":1,\"ph\":\"M\",\"name\":\"process_name\",\"args\":{\"name\":\"Game\"}}]}"
  }' > "$1"
}

# trace_read: how many bytes of the trace the first start has read; nothing when it does not hold it open.
trace_read() {
  for fd in $(find "/proc/$pid/fd" -lname "$trace" 2>/dev/null); do
    sed -n 's/^pos:[[:space:]]*//p' "/proc/$pid/fdinfo/${fd##*/}" 2>/dev/null
    return
  done
}

# trace_open: true while the first start holds the trace open.
trace_open() {
  [ -n "$(trace_read)" ]
}

# read_to BYTES: true once the first start has read that many bytes of the trace, or has closed it.
read_to() {
  read=$(trace_read)
  [ -z "$read" ] || [ "$read" -ge "$1" ]
}

# reading_to BYTES: waits until read_to BYTES while the first start's reading goes on, however slowly a loaded machine
# lets it; false once it has read nothing more for a minute.
reading_to() {
  last= still=0
  until read_to "$1"; do
    if [ "$read" = "$last" ]; then
      still=$((still + 1))
      [ $still -gt 600 ] && return 1
    else
      last=$read still=0
    fi
    sleep 0.1
  done
}

# Long enough that its load takes many seconds in the sanitizer build.
trace=$(cd "$base" && pwd -P)/long.trace
write_trace "$trace" 250000 || fail "the trace could not be written"
seed=${RECOVERY_SEED:-$(date +%s)}
point=$(awk -v seed="$seed" 'BEGIN { srand(seed); print 5 + int(rand() * 76) }')
echo "recovery.sh: SIGTERM at $point% of the trace's load (seed $seed)" >&2

for case in KILL TERM DISPLAY STREAM LOAD; do
  home $case
  signal=$case
  stream=0
  load=
  [ $case = STREAM ] && signal=TERM stream=1
  [ $case = LOAD ] && signal=TERM load=$trace
  what=SIG$signal
  [ $signal = DISPLAY ] && what="the display's loss"
  [ $stream = 1 ] && what="SIGTERM amid a stream"
  [ -n "$load" ] && what="SIGTERM at $point% of a trace's load"

  [ $signal = DISPLAY ] && private_display
  RECOVERY_STREAM=$stream RECOVERY_TRACE=$load start 1 LiveRun.lua
  if [ -n "$load" ]; then
    told_or_ended loading || fail "$what: the first start did not begin the load"
    within trace_open || fail "$what: the first start did not open the trace"
    reading_to $(($(wc -c < "$trace") / 100 * point)) || fail "$what: the program's reading stood still for a minute"
    [ -n "$(trace_read)" ] || fail "$what: the load was over before the signal"
  else
    told_or_ended ready || fail "$what: the first start did not get ready"
  fi
  meet_end $signal "$what"
  sent=$(sed -n 's/^sent \([0-9]*\) bytes$/\1/p' "$work/out-1")
  [ -n "$sent" ] || fail "$what: the first start told no bytes sent"
  # Amid the stream the capture holds what arrived until the end: more than was sent before the stream.
  if [ $stream = 1 ]; then
    [ "$(kept_bytes)" -gt "$sent" ] 2>/dev/null || fail "$what: right after the end the recovered captures hold \
$(kept_bytes | tr '\n' ' ')bytes, no more than the $sent bytes sent before the stream"
    sent=$(kept_bytes)
  elif [ $signal != KILL ]; then
    [ "$(kept_bytes)" = "$sent" ] || fail "$what: right after the end the recovered captures hold \
$(kept_bytes | tr '\n' ' ')bytes, not the $sent bytes sent"
  fi

  RECOVERY_RUNS=1 start 2 Restarted.lua
  finish 2
  told=$(grep '^alert Sessions Recovered: ' "$work/out-2")
  [ -n "$told" ] || fail "$what: the next start told of no kept session"
  name=$(ls "$kept")
  case $name in
    "Telemetry "*.kvl) ;;
    *) fail "$what: the folder of recovered captures holds \"$name\"" ;;
  esac
  printf '%s\n' "$told" | grep -qF "$kept" || fail "$what: the alert does not name the folder"
  grep -qxF "$name" "$work/out-2" || fail "$what: the alert does not name the capture"
  [ "$(kept_bytes)" = "$sent" ] || fail "$what: the kept capture holds $(kept_bytes) bytes, not the $sent sent"
  opened=$(sed -n 's/^run \([0-9]*\) frames$/\1/p' "$work/out-2")
  [ -n "$opened" ] && [ "$opened" -ge 219 ] || fail "$what: the kept session opens with \"$opened\" frames of 220"
  : "${frames:=$opened}"
  if [ $stream = 1 ]; then
    [ "$opened" -gt "$frames" ] || fail "$what: the kept session opens with $opened frames, no more than the $frames \
sent before the stream"
  else
    [ "$opened" = "$frames" ] || fail "$what: the kept session opens with $opened frames, not the $frames sent"
  fi
  grep -qx "data limit 3.25" "$work/out-2" || fail "$what: the data limit stored by OK is lost"

  RECOVERY_RUNS=0 start 3 Restarted.lua
  finish 3
  ! grep -q '^alert ' "$work/out-3" || fail "$what: the start after told again"
  [ "$(ls "$kept")" = "$name" ] || fail "$what: the capture left the folder of recovered captures"
done

# A session whose capture file a file size limit cut, as a full temporary folder does: kept at SIGTERM, offered by the
# next start as cut, with the frames it holds of those received, which is what it opens with; opening it tells all
# it lacks and never a smaller loss (a torn last value's bytes).
home cut
file_blocks=64
start 1 CutRun.lua
file_blocks=
told_or_ended ready || fail "the cut session: the first start did not get ready"
shown=$(sed -n 's/^frames \([0-9]*\)$/\1/p' "$work/out-1")
kill -TERM "$pid"
finish 1
RECOVERY_RUNS=1 RECOVERY_FAILURES=1 start 2 Restarted.lua
finish 2
cut_offer_told "the cut session" "$shown"

home full
data=$(other_file_system)
if [ -n "$data" ]; then
  XDG_DATA_HOME=$data
  kept="$XDG_DATA_HOME/Pelisca/Recovered Captures"
  live="$TMPDIR/vintar-profiler-$(id -u)/Morvane Performance Data"
  mkdir -m 700 "$(dirname "$live")" && mkdir -m 700 "$live" || exit 1
  "$runtime" file "$live/Telemetry 20210101T000000.kvl" 4000 || fail "no capture made"
  cp "$live/Telemetry 20210101T000000.kvl" "$work/original.kvl" || exit 1
  file_blocks=128
  [ "$(wc -c < "$work/original.kvl")" -gt $((file_blocks * 1024)) ] || fail "the session fits in the file size limit"
  for n in 1 2; do
    RECOVERY_RUNS=0 start $n Restarted.lua
    finish $n
    [ -z "$(find "$kept" -type f 2>/dev/null)" ] \
      || fail "start $n left a part of the session in the data folder: $(find "$kept")"
  done
  file_blocks=
  [ "$(grep -c '^alert ' "$work/out-1")" -eq 1 ] && grep -q '^alert Sessions Not Kept: ' "$work/out-1" \
    || fail "the start did not tell once that the session was not kept"
  grep -qxF "$live/Not Kept/Telemetry 20210101T000000.kvl (File too large)" "$work/out-1" \
    || fail "the alert does not say where the session is and why it was not kept"
  cmp -s "$work/original.kvl" "$live/Not Kept/Telemetry 20210101T000000.kvl" || fail "the session is not whole"
  ! grep -q '^alert ' "$work/out-2" || fail "the start after told again"
  rm -rf "$data"
  data=
else
  echo "recovery.sh: no other file system at hand; a data folder the session cannot be kept in is not tried" >&2
fi
rm -rf "$base"
echo "recovery.sh: passed"
