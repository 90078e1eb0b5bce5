#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a small fixed number of runs
# over its seed corpus and its crash regressions: a quick check that no
# known input crashes again. Part of scripts/test.sh. The targets run side
# by side; their figures are printed in a fixed order.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz-common.sh

build_fuzz_targets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
smoke_runs=(
  "receive_path -runs=50000"
  "report_driver -runs=2000"
  "param_text -runs=50000"
  "archive_open -runs=1000"
  "unit_table -runs=5000"
  "web_query -runs=50000"
)
pids=()
for entry in "${smoke_runs[@]}"; do
  read -r name runs <<<"$entry"
  run_fuzz_target "$name" "$work/$name" "$runs" >"$work/$name.out" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!smoke_runs[@]}"; do
  read -r name _ <<<"${smoke_runs[$i]}"
  wait "${pids[$i]}" || status=1
  cat "$work/$name.out"
done
exit "$status"
