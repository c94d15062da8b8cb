#!/bin/sh
# Starts of the program the dialogs suite cannot make from inside one run, on the X server the caller gives:
#   starts.sh PELISCA
# Launch in the browser connection dialog runs the first "chromium" on PATH (here a fake that records its arguments);
# a password and a setting made with localhost telemetry on are read back by the next start in the same HOME, after
# a shutdown and after an abrupt end.
program=$1
folder=${TMPDIR:-/tmp}/dialogs-starts.$$
mkdir -p "$folder/bin" || exit 1
trap 'rm -rf "$folder"' EXIT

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

for end in shutdown abrupt; do
  home="$folder/home-$end"
  mkdir -p "$home"
  export DIALOGS_RESTART_TOKEN="restart-$$-$end" DIALOGS_RESTART_END=$end
  HOME=$home XDG_CONFIG_HOME=$home/.config run "a password and a setting made with localhost telemetry on, before a restart" first
  HOME=$home XDG_CONFIG_HOME=$home/.config run "the password and the setting read after a restart"
done
echo "starts.sh: passed"
