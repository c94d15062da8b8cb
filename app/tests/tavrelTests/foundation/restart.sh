#!/bin/sh
# Two starts of the program sharing HOME: the first saves settings, the second reads them back.
#   restart.sh PELISCA
program=$1
FOUNDATION_SETTINGS_TOKEN=restart-$$
export FOUNDATION_SETTINGS_TOKEN
for name in "settings saved before a restart" "settings read after a restart"; do
  output=$("$program" --testtype unit --testsuite foundation --testcase "$name" 2>&1)
  status=$?
  printf '%s\n' "$output"
  if [ $status -ne 0 ] || ! printf '%s\n' "$output" | grep -q '^1 passed, 0 failed'; then
    echo "restart.sh: \"$name\" did not pass (status $status)" >&2
    exit 1
  fi
done
