#!/usr/bin/env bash
# Prints the ingest figures and their ratios from the CSV results of the benchmark programs: ingest_ratios.sh DIR
set -euo pipefail

dir=${1:?usage: ingest_ratios.sh DIRECTORY-OF-CSV-RESULTS}
shopt -s nullglob
files=("$dir"/*.csv)
[ ${#files[@]} -gt 0 ] || exit 0

awk -F, '
  # A result line: the quoted benchmark name, then its fields; the header names the counter columns.
  /^name,/ { delete column; for (i = 1; i <= NF; ++i) column[$i] = i; next }
  /^"BM_/ {
    name = $1; gsub(/"/, "", name)
    bytes[name] = $(column["bytes_per_second"])
    if ("\"objects/s\"" in column) objects[name] = $(column["\"objects/s\""])
    if ("\"load_rate_of_full\"" in column) turns[name] = $(column["\"load_rate_of_full\""])
    time[name] = $(column["cpu_time"]); unit[name] = $(column["time_unit"])
  }
  function mib(name) { return bytes[name] / 1048576 }
  function rate(label, name) {
    if (!(name in bytes) || bytes[name] == "") { printf "%-24s %s\n", label, "-"; return 0 }
    printf "%-24s %8.1f MiB/s", label, mib(name)
    if (name in objects && objects[name] != "") printf "  %6.2f M objects/s", objects[name] / 1e6
    return 1
  }
  function ratio(name, base, what, target) {
    if ((name in bytes) && (base in bytes) && bytes[base] > 0)
      printf "   %5.1f %% of %s (target %d %%)", 100 * bytes[name] / bytes[base], what, target
    printf "\n"
  }
  END {
    print "== ingest figures and ratios"
    scan = "BM_BareScanRealisticMix"; reader = "BM_ReaderRealisticMix"; full = "BM_FullPathRealisticMix"
    load = "BM_LoadTelemetryFile/iterations:5"; fileFull = "BM_FullPathOfFileBytes/iterations:5"; capture = "BM_CaptureOverLoopback/1/real_time"
    dump = "BM_TelemetryDumpDecoding/iterations:5"
    if (rate("bare scan", scan)) printf "\n"
    if (rate("reader", reader)) ratio(reader, scan, "the bare scan", 60)
    if (rate("full path", full)) ratio(full, scan, "the bare scan", 35)
    if (rate("full path, file bytes", fileFull)) printf "\n"
    if (rate("file load", load)) {
      ratio(load, full, "the full path", 90)
      if (fileFull in bytes) { printf "%-24s %14s", "", ""; ratio(load, fileFull, "the full path over its bytes", 90) }
    }
    besides = "BM_LoadBesideFullPath/iterations:12/manual_time"
    if ((besides in turns) && turns[besides] != "")
      printf "%-24s %14s   %5.1f %% of the full path (target 95 %%)\n", "file load, in turns", "", 100 * turns[besides]
    if (rate("live capture, 1 link", capture)) ratio(capture, load, "the file load", 80)
    if (rate("telemetry-dump decoding", dump)) ratio(dump, load, "the file load", 80)
    for (n = 1000000; n <= 5000000; n += 4000000) {
      intern = "BM_InternExisting/" n; map = "BM_HashMapExisting/" n
      if ((intern in time) && (map in time) && time[map] > 0)
        printf "%-24s %8.0f %s, %.2f x a hash map lookup (target 3 x)\n", "intern existing/" n, time[intern], unit[intern], time[intern] / time[map]
    }
  }
' "${files[@]}"
