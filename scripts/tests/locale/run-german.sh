#!/bin/sh
# Runs a command under a German locale compiled with localedef into a folder of its own; exit
# status 77 (skipped) when the locale cannot be made.
locales="${TMPDIR:-/tmp}/german-locale-$$"
mkdir -p "$locales" || exit 1
localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" >/dev/null 2>&1
if [ ! -d "$locales/de_DE.UTF-8" ]; then
  rm -rf "$locales"
  exit 77
fi
LOCPATH="$locales" LANG=de_DE.UTF-8 LC_ALL= LC_NUMERIC= "$@"
status=$?
rm -rf "$locales"
exit $status
