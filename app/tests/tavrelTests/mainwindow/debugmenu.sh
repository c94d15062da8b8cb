#!/bin/sh
# A normal start with the Debug menu, as users run it (no test run: assertions off), driven by keys through the X
# server the caller gives:   debugmenu.sh PELISCA
# Debug > Dump Friendly Names writes its file; Debug > Run Script... runs the script chosen in its dialog, and tells of a
# script with a syntax error in an alert of its own, "Script Not Run", with the file and line (logged as well).
program=$1
here=$(cd "$(dirname "$0")" && pwd)
folder=${TMPDIR:-/tmp}
documents=$HOME/PeliscaDocuments
script=$folder/chosen.lua
ran=$folder/chosen.ran
broken=$folder/broken.lua
pid=

fail() {
  echo "debugmenu.sh: $1" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -f "$folder/debugmenu.log" ] && cat "$folder/debugmenu.log" >&2
  exit 1
}

. "$here/../within.sh"

shown() {
  xdotool search --onlyvisible --classname pelisca 2>/dev/null | wc -l
}

one_window() { [ "$(shown)" -eq 1 ]; }
more_windows() { [ "$(shown)" -gt 1 ]; }
names_written() { ls "$documents"/friendlynames*.csv >/dev/null 2>&1 && grep -q , "$documents"/friendlynames*.csv; }
script_ran() { [ -f "$ran" ]; }
titled() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
window_names() {
  for window in $(xdotool search --onlyvisible --classname pelisca 2>/dev/null); do
    printf '"%s" ' "$(xdotool getwindowname "$window")"
  done
}

# Opens the Debug menu, the last one, from the keyboard and activates its Nth enabled item.
debug_item() {
  within one_window || fail "a window other than the main one stays open"
  xdotool search --limit 1 --name "Pelisca Kesh" windowfocus --sync
  xdotool key --clearmodifiers alt Left Down
  within more_windows || fail "the Debug menu did not open"
  steps=1
  while [ $steps -lt "$1" ]; do
    xdotool key Down
    steps=$((steps + 1))
  done
  xdotool key Return
}

# Types the path into the Run Script... dialog once the dialog has the keyboard (keys typed while it is still being
# shown go to the main window, and the dialog then looks for a file of another name), and accepts it.
choose_script() {
  within titled "Select Lua Script" || fail "$2"
  xdotool search --limit 1 --onlyvisible --name "Select Lua Script" windowfocus --sync
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# The advertising alert (no Avahi daemon here) would stand in front of the menus: a test run unticks it first.
"$program" --testtype probe --testsuite "$here/undiscoverable.lua" >/dev/null 2>&1 || fail "the preference was not stored"
printf 'local f = io.open(%s, "w") f:write("ran") f:close()\n' "\"$ran\"" > "$script"

"$program" --debugmenu > "$folder/debugmenu.log" 2>&1 &
pid=$!
within xdotool search --onlyvisible --name "Pelisca Kesh" >/dev/null || fail "no main window"

# Enabled without a run: Connect to Chrome..., Dump Lua Objects, Dump Lua Mallocs, Lua Garbage Collect, Telemetry
# Logging, Dump Model, Dump All Models, Dump Friendly Names, Execute TestCommand.lua, Run Script...
debug_item 8
within names_written || fail "Dump Friendly Names wrote no names"

debug_item 10
choose_script "$script" "Run Script... showed no dialog"
within script_ran || fail "Run Script... did not run $script"

within one_window || fail "the dialog stays open"
printf 'local fine = 1\nlocal = 2\n' > "$broken"
debug_item 10
choose_script "$broken" "Run Script... showed no dialog for the broken script"
within titled "Script Not Run" || fail "no alert \"Script Not Run\"; the windows: $(window_names)"
grep -qF "Script not run: $broken:2: " "${XDG_STATE_HOME:-$HOME/.local/state}/Pelisca/console.log" ||
  fail "the syntax error of line 2 is not told: $(grep -F "$broken" "${XDG_STATE_HOME:-$HOME/.local/state}/Pelisca/console.log")"
xdotool search --limit 1 --onlyvisible --name "Script Not Run" windowfocus --sync key Return

within one_window || fail "the alert stays open"
xdotool search --limit 1 --name "Pelisca Kesh" windowfocus --sync key --clearmodifiers ctrl+q
wait $pid
status=$?
[ $status -eq 0 ] || fail "Ctrl+Q: status $status"
echo "debugmenu.sh: passed"
