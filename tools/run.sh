#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree and starts the program:
# run.sh [--port N] [OPTION...] [FILE]   --port N sets PELISCA_PORT (0: any free port) for this start only.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" = "--port" ]; then
  [ $# -ge 2 ] || { echo "run.sh: --port needs a number" >&2; exit 2; }
  case $2 in
    ''|*[!0-9]*) echo "run.sh: --port needs a number, not '$2'" >&2; exit 2 ;;
  esac
  export PELISCA_PORT=$2
  shift 2
fi
bash "$root/tools/build.sh" release pelisca
exec "$root/build/release/bin/pelisca" "$@"
