#!/bin/sh
# Programs the program starts get none of its descriptors past the standard three, on the X server the caller gives:
#   children.sh PELISCA FAKE_RUNTIME
# with a capture open and a runtime connected, a click on the welcome strip's link, a script's os.execute and its
# io.popen each start a stand-in (the link through the desktop's opener, xdg-open, first on PATH) that lists the
# descriptors it got and holds them after the program has ended: none is a socket, the console log or a capture, and
# the port the program listened on refuses connections once it has ended while the stand-ins still run.
program=$1
runtime=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/children.XXXXXX") || exit 1
cases="link execute popen"

# The stand-ins still running when this script ends are ended with it.
stop_stand_ins() {
  for list in "$work"/*.fds; do
    [ -f "$list" ] && kill "$(sed -n 's/^pid //p' "$list")" 2>/dev/null
  done
}
trap stop_stand_ins EXIT

fail() {
  cat "$work/stderr" "$work/stdout" "$work/runtimes.log" 2>/dev/null
  echo "children.sh: $1" >&2
  exit 1
}

# stand-in NAME: returns at once; in the background NAME.fds of the work folder lists the descriptors past the
# standard three that the stand-in was started with ("FD TARGET" a line, after "pid PID"), which it then holds for two
# minutes (its own standard streams lead nowhere, so that nobody waits for it to end).
mkdir "$work/bin" || exit 1
cat > "$work/bin/stand-in" <<SCRIPT
#!/bin/sh
if [ "\$2" != holding ]; then
  "\$0" "\$1" holding </dev/null >/dev/null 2>&1 &
  exit 0
fi
{
  echo "pid \$\$"
  for fd in /proc/\$\$/fd/*; do
    [ "\${fd##*/}" -gt 2 ] && printf '%s %s\n' "\${fd##*/}" "\$(readlink "\$fd")"
  done
} > "$work/\$1.list" && mv "$work/\$1.list" "$work/\$1.fds"
exec sleep 120
SCRIPT
printf '#!/bin/sh\nexec "%s" link\n' "$work/bin/stand-in" > "$work/bin/xdg-open"
chmod +x "$work/bin/stand-in" "$work/bin/xdg-open" || exit 1

# refused PORT: a connection to the port on this machine is refused.
refused() {
  python3 -c 'import socket, sys
try:
    socket.create_connection(("127.0.0.1", int(sys.argv[1])), 10).close()
except ConnectionRefusedError:
    sys.exit(0)
sys.exit(1)' "$1"
}

"$runtime" file "$work/Frames.kvl" 20 || exit 1
PATH="$work/bin:$PATH" SESSION_FAKE_RUNTIME=$runtime SESSION_PROBE_WORK=$work SESSION_PROBE_STDERR=$work/stderr \
  CHILDREN_STAND_IN=$work/bin/stand-in \
  "$program" --testtype probe --testsuite "$here/children.lua" "$work/Frames.kvl" >"$work/stdout" 2>"$work/stderr"
status=$?
[ $status -eq 0 ] && grep -q '^children listed$' "$work/stdout" || fail "the probe did not pass (status $status)"

port=$(sed -n 's/^listening on port \([0-9][0-9]*\)$/\1/p' "$work/stderr")
[ -n "$port" ] || fail "no port"
for name in $cases; do
  kill -0 "$(sed -n 's/^pid //p' "$work/$name.fds")" 2>/dev/null || fail "the stand-in of $name has ended already"
done
problems=
refused "$port" || problems="port $port still takes connections after the program has ended"
for name in $cases; do
  held=$(grep -E 'socket:|console\.log|\.kvl( \(deleted\))?$' "$work/$name.fds")
  [ -z "$held" ] || problems="$problems${problems:+; }the stand-in of $name holds $(echo $held)"
done
[ -z "$problems" ] || fail "$problems"
echo "children.sh: passed"
