#!/usr/bin/env bash
# Sets up the machine, then configures (once) and builds one build tree: build.sh KIND [targets...]
# KIND is "test" (sanitizers, tests) or "release" (optimised, with benchmarks).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:?usage: build.sh test|release [targets...]}
shift

bash "$root/tools/setup.sh" >/dev/null

export CCACHE_BASEDIR=$root
# Test files include a precompiled header, which the compiler cache keeps only with these.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
build=$root/build/$kind
case $kind in
  test) options=(-DCMAKE_BUILD_TYPE=Debug -DPROFILER_SANITIZE=ON -DPROFILER_TESTS=ON) ;;
  release) options=(-DCMAKE_BUILD_TYPE=Release -DPROFILER_TESTS=OFF -DPROFILER_BENCH=ON) ;;
  *) echo "build.sh: unknown build kind '$kind'" >&2; exit 2 ;;
esac
# One build of a tree at a time (two starts of run.sh, a start beside test.sh): a second waits for the first to end.
mkdir -p "$build"
exec {lock}>"$build/.build-lock"
if ! flock -n "$lock"; then
  echo "build.sh: another build of $build is running; waiting for it to end" >&2
  flock "$lock"
fi
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" ${1:+--target "$@"}
