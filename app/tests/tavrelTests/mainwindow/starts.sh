#!/bin/sh
# Starts of the program as a user makes them, on the X server the caller gives:
#   starts.sh PELISCA
# a capture named on the command line is the current run and the program listens on a port; a capture whose long
# value the loader reads again at the file's end opens whole; Ctrl+Q typed through the X server ends it with exit
# status 0; with --debugmenu File > Open offers every kind of file; Save As keeps what the file it replaces is, under
# a file size limit (writes past it fail, as on a full disk) and as a user other than root, whom a read-only folder
# stops; an export past the limit keeps the old bytes too, and tells the file and why; a Save As that fails tells only
# its own error; a save on a disk that takes the stream but not its metadata, or neither, writes a whole file or tells
# why.
program=$1
launcher=
here=$(cd "$(dirname "$0")" && pwd)
capture=${TMPDIR:-/tmp}/command-line.kvl
# 21 frame entries: the run shows 20 frames.
"$(dirname "$program")/capture-fixture" "$capture" 21 || exit 1

fail() {
  printf '%s\n' "$output"
  echo "starts.sh: $1" >&2
  exit 1
}

# passes NAME ARGUMENTS...: the case NAME of the suite, in a start with the further arguments, must pass.
passes() {
  name=$1
  shift
  output=$($launcher "$program" "$@" --testtype unit --testsuite mainwindow --testcase "$name" 2>&1)
  status=$?
  [ $status -eq 0 ] && printf '%s\n' "$output" | grep -q '^[1-9][0-9]* passed, 0 failed' ||
    fail "\"$name\" did not pass (status $status)"
}

output=$(MAINWINDOW_CAPTURE=$capture "$program" --testtype probe --testsuite "$here/current.lua" "$capture" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the capture on the command line: status $status"
printf '%s\n' "$output" | grep -q '^current 20 frames$' || fail "the capture is not the current run"
printf '%s\n' "$output" | grep -q '^listening on port [1-9][0-9]*$' || fail "no port"

# The loader's pieces cut a long value twice; it is read again with the values after it only at the file's end, and
# those refer to their own arrays: the whole run opens, its 20 frames after them.
long=${TMPDIR:-/tmp}/long-value.kvl
"$(dirname "$program")/capture-fixture" "$long" 21 --long-value || exit 1
output=$(MAINWINDOW_CAPTURE=$long "$program" --testtype probe --testsuite "$here/current.lua" "$long" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the capture with a long value: status $status"
printf '%s\n' "$output" | grep -q '^current 20 frames$' || fail "the capture with a long value did not open whole"

output=$("$program" --testtype probe --testsuite "$here/quit.lua" 2>&1)
status=$?
[ $status -eq 0 ] || fail "Ctrl+Q: status $status"

passes "with --debugmenu, Open's \"Everything\" takes each extension of its list as a pattern of its own" --debugmenu
passes "a Save As that fails tells the save's own error alone, no serious error before it"

# A capture of about 500 KB, written before the limit of 256 blocks (of 512 or 1024 bytes as the shell counts them).
# The limit alone: the program itself must survive a write past it, which then fails as on a full disk.
save_as="Save As keeps what the target is: a link and its file, a private or write-protected mode, a file in a \
read-only folder; on a full disk the old bytes, as an export does"
big=${TMPDIR:-/tmp}/full-disk.kvl
"$(dirname "$program")/capture-fixture" "$big" 10000 || exit 1
[ "$(wc -c < "$big")" -gt 262144 ] || fail "the capture is smaller than the limit"
(
  ulimit -f 256
  export MAINWINDOW_FULL_DISK_CAPTURE="$big"
  passes "$save_as"
) || exit 1

# Saves on a disk that takes a capture's stream but not its metadata, and on one that takes neither: a profiled capture
# whose length lies less than 150 bytes (less than its metadata) below a multiple of the shell's block.
block=$( (ulimit -f 1 && head -c 4096 /dev/zero > "${TMPDIR:-/tmp}/one-block") 2>/dev/null
  wc -c < "${TMPDIR:-/tmp}/one-block")
limited=${TMPDIR:-/tmp}/limited-save.kvl
frames=300
while :; do
  "$(dirname "$program")/capture-fixture" "$limited" $frames profiled || exit 1
  size=$(wc -c < "$limited")
  [ $(( (size + block - 1) / block * block - size )) -lt 150 ] && break
  frames=$((frames + 1))
  [ $frames -lt 500 ] || fail "no capture length found for the full-disk saves"
done
for blocks in $(( (size + block - 1) / block )) $(( size / block - 1 )); do
  (
    ulimit -f $blocks
    export MAINWINDOW_SAVE_LIMIT_CAPTURE="$limited"
    passes "a save on a full disk writes a whole file or tells why and leaves the old one"
  ) || exit 1
done

# A read-only folder does not stop root: started by root, the Save As case runs once more as the user nobody, in
# folders of that user's own, with the program, its libraries and resources, the suites and the leak suppressions
# placed there: the checkout may lie in a folder only its owner may enter.
# place FROM TO: FROM at TO for everyone to read and run: other names for its files where they are open to everyone
# already (and on the same file system), else a copy opened to everyone; the originals are left as they are.
place() {
  if cp -RLl "$1" "$2" 2>/dev/null &&
    [ -z "$(find "$2" -type f \( ! -perm -o=r -o -perm -u=x ! -perm -o=x \) -print 2>/dev/null | head -1)" ]; then
    find "$2" -type d -exec chmod o+rx {} +
  else
    rm -rf "$2" && cp -RL "$1" "$2" && chmod -R o+rX "$2"
  fi
}

if [ "$(id -u)" -eq 0 ] && ! command -v setpriv >/dev/null 2>&1; then
  echo "starts.sh: no setpriv: Save As into a read-only folder was tried as root only, whom it does not stop" >&2
elif [ "$(id -u)" -eq 0 ]; then
  other=${TMPDIR:-/tmp}/other-user
  placed=$other/program
  mkdir -p "$other/home/.config" "$other/tmp/runtime" "$placed/bin" || exit 1
  cp "$big" "$other/tmp/full-disk.kvl" || exit 1
  bin=$(dirname "$program")
  place "$program" "$placed/bin/pelisca" && place "$bin/capture-fixture" "$placed/bin/capture-fixture" &&
    place "$bin/Resources" "$placed/bin/Resources" && place "$bin/../lib" "$placed/lib" &&
    place "$PELISCA_TEST_ROOT" "$placed/bin/tavrelTests" || exit 1
  suppressions=$(printf '%s\n' "$LSAN_OPTIONS" | tr ':' '\n' | sed -n 's/^suppressions=//p')
  [ -z "$suppressions" ] || place "$suppressions" "$placed/lsan.supp" || exit 1
  chmod 700 "$other/tmp/runtime"
  chown -R 65534:65534 "$other/home" "$other/tmp" || exit 1
  chmod o+x "${TMPDIR:-/tmp}" "$other"
  chmod o+rx "$placed" "$placed/bin"
  as_other="setpriv --reuid=65534 --regid=65534 --clear-groups"
  if ! $as_other test -x "$placed/bin/pelisca"; then
    echo "starts.sh: the user nobody cannot reach ${TMPDIR:-/tmp}: Save As into a read-only folder was tried as root only" >&2
  else
    (
      ulimit -f 256
      export MAINWINDOW_FULL_DISK_CAPTURE="$other/tmp/full-disk.kvl" HOME="$other/home" TMPDIR="$other/tmp" \
        XDG_CONFIG_HOME="$other/home/.config" XDG_DATA_HOME="$other/home/.local/share" \
        XDG_STATE_HOME="$other/home/.local/state" XDG_CACHE_HOME="$other/home/.cache" \
        XDG_RUNTIME_DIR="$other/tmp/runtime" PELISCA_TEST_ROOT="$placed/bin/tavrelTests"
      [ -z "$suppressions" ] || export LSAN_OPTIONS="suppressions=$placed/lsan.supp:print_suppressions=0"
      launcher=$as_other
      program=$placed/bin/pelisca
      passes "$save_as"
    ) || exit 1
  fi
fi
echo "starts.sh: passed"
