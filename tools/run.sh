#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree and starts the program with the given arguments.
# Until the profiler's own program exists this starts the most complete driver, telemetry-capture
# (telemetry-capture [--port N]: captures runtimes' telemetry until interrupted).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/tools/build.sh" release telemetry-capture
exec "$root/build/release/tools/telemetry-capture" "$@"
