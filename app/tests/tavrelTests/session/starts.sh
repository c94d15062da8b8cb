# The starts of the program that the recovery scripts drive, sourced by them after within.sh; they set `program`,
# `runtime`, `here` and `base`, and `pid`, `xserver` and `data` empty.

# fail MESSAGE: the script fails with the message, the start and the private X server running killed, the data folder
# of its own removed, and what the starts printed shown.
fail() {
  echo "${0##*/}: $1" >&2
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$xserver" ] && kill -KILL "$xserver" 2>/dev/null
  [ -n "$data" ] && rm -rf "$data"
  for file in "$work"/out-* "$work"/stderr-* "$work/runtimes.log"; do
    [ -f "$file" ] && { echo "--- $file" >&2; cat "$file" >&2; }
  done
  exit 1
}

# home NAME: a HOME and TMPDIR of their own for the starts that follow, in $work; $kept is their folder of recovered
# captures.
home() {
  work=$base/$1
  mkdir -p "$work/home" "$work/tmp" || exit 1
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
  XDG_STATE_HOME=$work/home/.local/state XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
  SESSION_FAKE_RUNTIME=$runtime SESSION_PROBE_WORK=$work
  export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME TMPDIR SESSION_FAKE_RUNTIME SESSION_PROBE_WORK
  kept="$XDG_DATA_HOME/Pelisca/Recovered Captures"
}

# start N PROBE: the program's start N running the probe, in the background, under the file size limit if one is set;
# its standard output in out-N.
start() {
  SESSION_PROBE_STDERR=$work/stderr-$1
  export SESSION_PROBE_STDERR
  (
    [ -z "$file_blocks" ] || ulimit -f "$file_blocks" || exit 1
    exec "$program" --testtype probe --testsuite "$here/recovery/$2"
  ) > "$work/out-$1" 2> "$work/stderr-$1" &
  pid=$!
}

# told_or_ended NAME: waits until the start running tells NAME (the file of that name in $work, Session.tell) or ends
# before, however slowly a loaded machine lets it get there; true in the first case.
told_or_ended() {
  until [ -f "$work/$1" ] || ! kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
  done
  [ -f "$work/$1" ]
}

# A private X server for the start that loses its display: DISPLAY names it, $xserver is its process, the display
# before it is kept.
private_display() {
  shared_display=$DISPLAY
  command -v Xvfb >/dev/null 2>&1 || fail "no Xvfb for the private display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xserver=$!
  within grep -q '^[0-9][0-9]*$' "$work/display" || fail "the private X server did not start"
  DISPLAY=:$(cat "$work/display")
}

# meet_end TERM|KILL|DISPLAY WHAT: the start running meets its end: SIGTERM, which ends it within 10 seconds with status
# 0, as File > Exit does; SIGKILL; or the loss of its private display.
meet_end() {
  if [ "$1" = DISPLAY ]; then
    kill -KILL "$xserver"
    wait "$xserver" 2>/dev/null
    xserver=
    DISPLAY=$shared_display
  else
    kill -"$1" "$pid"
  fi
  if [ "$1" = TERM ]; then
    ends_within 10 || fail "$2: the program still ran 10 s later"
    [ $status -eq 0 ] || fail "$2: the program ended with status $status, not as File > Exit does"
  else
    wait "$pid"
    pid=
  fi
}

# ends_within SECONDS: waits for the first start to end, killed once the seconds have passed; false then.
ends_within() {
  ( sleep "$1" && kill -KILL "$pid" ) >/dev/null 2>&1 &
  timer=$!
  wait "$pid"
  status=$?
  pid=
  kill "$timer" 2>/dev/null
  [ $status -ne 137 ]
}

# finish N: waits for the start N to end by itself with status 0.
finish() {
  wait "$pid"
  status=$?
  pid=
  [ $status -eq 0 ] || fail "start $1 ended with status $status"
}
