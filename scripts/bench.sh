#!/usr/bin/env bash
# Runs every benchmark and prints its figures: the Google Benchmark executables under
# BUILD/bench and the whole-process scripts bench/*.sh (each takes the bin folder).
set -u
build=${1:-build}
if ls "$build"/bench/*_bench >/dev/null 2>&1; then
  for b in "$build"/bench/*_bench; do [ -x "$b" ] && "$b"; done
else
  echo "bench: Google Benchmark not found (pkg-config benchmark), its benchmarks are skipped; the whole-process figures follow"
fi
for s in bench/*.sh; do [ -f "$s" ] && bash "$s" "$build/bin"; done
exit 0
