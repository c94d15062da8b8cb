#!/bin/sh
# Starts of the program the dialogs suite cannot make from inside one run, on the X server the caller gives:
#   starts.sh PELISCA
# Launch in the browser connection dialog runs the first "chromium" on PATH (here a fake that records its arguments);
# a password and a setting made with localhost telemetry on are read back by the next start in the same HOME, after
# a shutdown and after an abrupt end; meanwhile another program holds port 1024, the least the Preferences' port
# field takes, where it can.
program=$1
folder=${TMPDIR:-/tmp}/dialogs-starts.$$
mkdir -p "$folder/bin" || exit 1
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$folder"' EXIT

fail() {
  printf '%s\n' "$output"
  echo "starts.sh: $1" >&2
  exit 1
}

# run NAME: the case NAME of the suite in a start of the program, which must pass.
run() {
  output=$("$program" --testtype unit --testsuite dialogs --testcase "$1" 2>&1)
  status=$?
  if [ "$DIALOGS_RESTART_END" = abrupt ] && [ "$2" = first ]; then
    [ $status -eq 0 ] || fail "\"$1\" ended with status $status"
    return
  fi
  [ $status -eq 0 ] && printf '%s\n' "$output" | grep -q '^1 passed, 0 failed' || fail "\"$1\" did not pass (status $status)"
}

cat > "$folder/bin/chromium" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >> "$folder/chromium.log"
SCRIPT
chmod +x "$folder/bin/chromium"
PATH="$folder/bin:$PATH" DIALOGS_FAKE_BROWSER_LOG="$folder/chromium.log" \
  run "Launch starts the browser with remote debugging on the port and lists the pages again later"
[ "$(cat "$folder/chromium.log")" = "--remote-debugging-port=9999" ] || fail "the fake chromium's arguments: $(cat "$folder/chromium.log")"

# Port 1024 held by a listener of its own until this script ends (or is gone); a port it cannot bind (taken, or kept
# from this user) is as unavailable to the program.
python3 -c 'import os, socket, time
parent = os.getppid()
s = socket.socket()
try:
    s.bind(("0.0.0.0", 1024))
    s.listen(1)
    print("held", flush=True)
except OSError as error:
    print("not held:", error, flush=True)
while os.getppid() == parent:
    time.sleep(1)' > "$folder/port-1024" 2>&1 &
holder=$!
for _ in $(seq 100); do
  [ -s "$folder/port-1024" ] && break
  sleep 0.1
done
[ -s "$folder/port-1024" ] || fail "the holder of port 1024 did not start"
grep -q '^held$' "$folder/port-1024" || echo "starts.sh: port 1024 $(cat "$folder/port-1024")" >&2

for end in shutdown abrupt; do
  home="$folder/home-$end"
  mkdir -p "$home"
  export DIALOGS_RESTART_TOKEN="restart-$$-$end" DIALOGS_RESTART_END=$end
  HOME=$home XDG_CONFIG_HOME=$home/.config run "a password and a setting made with localhost telemetry on, before a restart" first
  HOME=$home XDG_CONFIG_HOME=$home/.config run "the password and the setting read after a restart"
done
echo "starts.sh: passed"
