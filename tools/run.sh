#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree and starts the program:
# run.sh [--port N] [OPTION...] [FILE]   --port N sets PELISCA_PORT (0: any free port) for this start only.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The port that decimal digits name (leading zeros allowed, never octal), printed without the zeros; fails for any
# other text and for a number past 65535, however long.
port_number() {
  local digits=$1
  case $digits in
    ''|*[!0-9]*) return 1 ;;
  esac
  digits=${digits#"${digits%%[!0]*}"}
  [ ${#digits} -le 5 ] && [ $((10#${digits:-0})) -le 65535 ] || return 1
  echo $((10#${digits:-0}))
}

if [ "${1:-}" = "--port" ]; then
  [ $# -ge 2 ] || { echo "run.sh: --port needs a port number from 0 to 65535" >&2; exit 2; }
  port=$(port_number "$2") || { echo "run.sh: --port needs a port number from 0 to 65535, not '$2'" >&2; exit 2; }
  export PELISCA_PORT=$port
  shift 2
fi
bash "$root/tools/build.sh" release pelisca
exec "$root/build/release/bin/pelisca" "$@"
