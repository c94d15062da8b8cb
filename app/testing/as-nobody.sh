#!/bin/sh
# Runs a command as the ordinary user nobody, so that a test run as root meets what a user's run meets (no plain
# private mounts, say):
#   as-nobody.sh COMMAND...
# The command gets a temporary folder of its own, owned by nobody, under TMPDIR, removed when it ends. Exit status the
# command's; 77 (skipped) when not run as root (the test's other form then runs as an ordinary user already), without
# setpriv, or when nobody cannot read a file the arguments name or reach the temporary folder.
skip() {
  echo "as-nobody: $1, skipped" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "not run as root"
command -v setpriv >/dev/null 2>&1 || skip "no setpriv"
nobody() { setpriv --reuid 65534 --regid 65534 --clear-groups "$@"; }
for argument; do
  [ ! -e "$argument" ] || nobody test -r "$argument" || skip "nobody cannot read $argument"
done
folder=$(mktemp -d "${TMPDIR:-/tmp}/as-nobody.XXXXXX") || exit 1
trap 'rm -rf "$folder"' EXIT
chown 65534:65534 "$folder" || exit 1
nobody test -w "$folder" || skip "nobody cannot reach $folder"
TMPDIR=$folder nobody "$@"
status=$?
exit $status
