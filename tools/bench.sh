#!/usr/bin/env bash
# Builds the optimised tree and runs every benchmark; extra arguments go to each benchmark program.
# The ingest figures and their ratios are printed last.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/tools/build.sh" release
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for program in "$root"/build/release/bench/bench_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  case $name in
    bench_decoding|bench_capture)
      "$program" --benchmark_out="$results/$name.csv" --benchmark_out_format=csv "$@" ;;
    bench_file_load)
      # The load beside the full path in turns has counters of its own, which one CSV file cannot hold with the others.
      "$program" --benchmark_filter=-Beside --benchmark_out="$results/$name.csv" --benchmark_out_format=csv "$@"
      "$program" --benchmark_filter=Beside --benchmark_out="$results/${name}_turns.csv" --benchmark_out_format=csv \
        "$@" ;;
    bench_database_core)
      # Its benchmarks differ in counters, which one CSV file cannot hold: the interning ones go apart.
      "$program" "$@"
      "$program" --benchmark_filter='Existing' --benchmark_out="$results/$name.csv" --benchmark_out_format=csv \
        "$@" >/dev/null ;;
    *) "$program" "$@" ;;
  esac
done
bash "$root/bench/ingest_ratios.sh" "$results"
