#!/bin/sh
# The configuration folder full, then read-only, each in a private mount namespace (in a user namespace too for an
# ordinary user): a tmpfs over the folder holding what a first start stored, filled to the brim or remounted read-only.
# OK in Preferences and Save Workspace As are told once each, every file of the folder keeps its bytes and no file is
# added (nothing half-written is left), and the next start reads the settings stored before. File > Exit after a change
# of the layout and of the recording setting ends the program (status 0) after one alert naming each file it could not
# keep and why, shown while the main window stands, and the settings are written once; on the folder that takes them it
# tells nothing. SIGTERM there ends it without an alert and logs the settings not saved. Skipped (77) where no private
# mount can be made.
#   unwritable.sh PELISCA
#   unwritable.sh --inside PELISCA full|read-only FOLDER   (run by the first form in a namespace of its own)
here=$(cd "$(dirname "$0")" && pwd)

# quits WHERE exit|signal: File > Exit or SIGTERM in a start of its own (unwritablequit.lua) ends the program with
# status 0; its output, and in `logged` the lines it added to the console log.
quits() {
  log=${XDG_STATE_HOME:-$HOME/.local/state}/Pelisca/console.log
  lines=$(cat "$log" 2>/dev/null | wc -l)
  output=$(UNWRITABLE_QUIT=$2 "$program" --testtype probe --testsuite "$here/unwritablequit.lua" 2>&1)
  status=$?
  logged=$(tail -n +$((lines + 1)) "$log" 2>/dev/null)
  printf '%s\n' "$output"
  if [ $status -ne 0 ]; then
    echo "unwritable.sh: $1: $2 did not end the program with status 0 (status $status)" >&2
    exit 1
  fi
}

if [ "$1" = "--inside" ]; then
  program=$2 disk=$3 config=$4
  snapshot=$config.stored
  cp -a "$config" "$snapshot" || exit 1
  if ! mount -t tmpfs -o size=1m,mode=0700 unwritable "$config" 2>"$snapshot.mount"; then
    echo "unwritable.sh: no tmpfs over the configuration folder, skipped: $(cat "$snapshot.mount")" >&2
    exit 77
  fi
  cp -a "$snapshot/." "$config/" || exit 1
  case $disk in
    full)
      reason="No space left on device"
      dd if=/dev/zero of="$config/filler" bs=4096 2>/dev/null
      ! printf x 2>/dev/null >"$config/.probe" || { echo "unwritable.sh: the folder still takes bytes" >&2; exit 1; }
      rm -f "$config/.probe" ;;
    read-only)
      reason="Read-only file system"
      # The mount read-only, not its file system: a user namespace's root may not change the file system's options.
      mount -o remount,bind,ro "$config" || { echo "unwritable.sh: no read-only remount, skipped" >&2; exit 77; } ;;
  esac
  contents() { (cd "$config" && find . -exec sh -c 'printf "%s " "$1"; [ -f "$1" ] && cksum <"$1" || echo' _ {} \; | sort); }
  before=$(contents)
  for name in "OK in Preferences and Save Workspace As on an unwritable configuration folder are told once each" \
      "the next start on the unwritable folder reads the settings stored before"; do
    output=$(UNWRITABLE_CONFIG_REASON=$reason "$program" --testtype unit --testsuite dialogs --testcase "$name" 2>&1)
    status=$?
    printf '%s\n' "$output"
    if [ $status -ne 0 ] || ! printf '%s\n' "$output" | grep -q '^1 passed, 0 failed'; then
      echo "unwritable.sh: $disk: \"$name\" did not pass (status $status)" >&2
      exit 1
    fi
    after=$(contents)
    if [ "$after" != "$before" ]; then
      printf 'before:\n%s\nafter:\n%s\n' "$before" "$after" >&2
      echo "unwritable.sh: $disk: \"$name\" changed the configuration folder" >&2
      exit 1
    fi
  done
  quits "$disk" exit
  told=$(printf '%s\n' "$output" | grep '^alert \|^told ')
  expected=$(printf 'alert 1 window\n'
    for file in Workspaces/LastUsed/LastUsed.json .telemetry.cfg Settings.json; do
      printf 'told 1 "%s/%s" could not be saved: %s.\n' "$config" "$file" "$reason"
    done)
  if [ "$told" != "$expected" ]; then
    printf 'told:\n%s\nexpected:\n%s\n' "$told" "$expected" >&2
    echo "unwritable.sh: $disk: File > Exit did not tell each file it could not keep once, in one alert" >&2
    exit 1
  fi
  if printf '%s\n' "$logged" | grep -q 'Settings not saved: '; then
    echo "unwritable.sh: $disk: File > Exit wrote the settings again after telling" >&2
    exit 1
  fi
  quits "$disk" signal
  if printf '%s\n' "$output" | grep -q '^alert \|^told '; then
    echo "unwritable.sh: $disk: SIGTERM showed an alert" >&2
    exit 1
  fi
  if ! printf '%s\n' "$logged" | grep 'Settings not saved: ' | grep -qF "$config/Settings.json"; then
    printf 'logged:\n%s\n' "$logged" >&2
    echo "unwritable.sh: $disk: SIGTERM did not log the settings not saved" >&2
    exit 1
  fi
  [ "$(contents)" = "$before" ] || { echo "unwritable.sh: $disk: an end changed the configuration folder" >&2; exit 1; }
  echo "unwritable.sh: $disk: told once each, nothing written"
  exit 0
fi

program=$1
folder=${TMPDIR:-/tmp}/unwritable.$$
trap 'rm -rf "$folder"' EXIT
. "$here/../privatemounts.sh"
if ! private_mounts; then
  echo "unwritable.sh: no private mount namespace, skipped: $private_mounts_refused" >&2
  exit 77
fi
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" UNWRITABLE_CONFIG_TOKEN="unwritable$$"
mkdir -p "$HOME" || exit 1
name="settings and a workspace stored while the configuration folder takes them"
output=$("$program" --testtype unit --testsuite dialogs --testcase "$name" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -ne 0 ] || ! printf '%s\n' "$output" | grep -q '^1 passed, 0 failed'; then
  echo "unwritable.sh: \"$name\" did not pass (status $status)" >&2
  exit 1
fi
quits writable exit
if printf '%s\n' "$output" | grep -q '^alert \|^told '; then
  echo "unwritable.sh: writable: File > Exit told of a failure" >&2
  exit 1
fi
for disk in full read-only; do
  rm -rf "$XDG_CONFIG_HOME/Pelisca.stored" "$XDG_CONFIG_HOME/Pelisca.stored.mount"
  $in_private_mounts sh "$0" --inside "$program" "$disk" "$XDG_CONFIG_HOME/Pelisca"
  status=$?
  [ $status -eq 0 ] || exit $status
done
echo "unwritable.sh: passed"
