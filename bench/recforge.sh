#!/usr/bin/env bash
# RECFORGE on a rawnote of 32,767 lines, whole process (start, 32,767 records, end).
# Reports the best and the median of seven runs; figures only, never a pass or fail.
set -u
bin=${1:-build/bin}
bin=$(cd "$bin" 2>/dev/null && pwd || echo "$bin")
recforge="$bin/RECFORGE"
[ -x "$recforge" ] || { echo "recforge.sh: $recforge not built"; exit 0; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-recforge-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
awk 'BEGIN { for (i = 1; i <= 32767; i++) printf "Note line %d: the quick brown fox jumps over the lazy dog\r\n", i }' \
    > "$scratch/rawnote"

times=()
for round in 1 2 3 4 5 6 7; do
    rm -f "$scratch/notefile"
    t0=$(date +%s%N)
    (cd "$scratch" && "$recforge" >/dev/null </dev/null)
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
done
size=$(stat -c %s "$scratch/notefile" 2>/dev/null || echo 0)
[ "$size" -eq $((32767 * 80)) ] || echo "recforge.sh: notefile is $size bytes, not $((32767 * 80))"
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
    printf "RECFORGE, 32,767-line rawnote: best %.1f ms, median %.1f ms of 7 (target under 200 ms)\n",
           t[1] / 1000, t[4] / 1000 }'
