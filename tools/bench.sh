#!/usr/bin/env bash
# Builds the optimised tree and runs every benchmark; extra arguments go to each benchmark program.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/tools/build.sh" release
for program in "$root"/build/release/bench/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" "$@"
done
