#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree and starts the program:
#   run.sh [--port N] [OPTION...] [FILE]
# --port N listens for runtimes on port N (0: any free port) in place of the configured port, without storing it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" = --port ]; then
  export PELISCA_PORT=${2:?usage: run.sh [--port N] [OPTION...] [FILE]}
  shift 2
fi
bash "$root/tools/build.sh" release pelisca
exec "$root/build/release/bin/pelisca" "$@"
