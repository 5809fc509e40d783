#!/usr/bin/env bash
# Runs every benchmark and prints its figures: the Google Benchmark executables under
# BUILD/bench and the whole-process scripts bench/*.sh (each takes the bin folder).
set -u
build=${1:-build}
for b in "$build"/bench/*_bench; do [ -x "$b" ] && "$b"; done
for s in bench/*.sh; do [ -f "$s" ] && bash "$s" "$build/bin"; done
exit 0
