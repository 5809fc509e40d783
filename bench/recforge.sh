#!/usr/bin/env bash
# RECFORGE on rawnotes of 32,767 and 1,000,000 lines, whole process, against the least a
# builder must do (bench/reference/note_builder.c: one large read, one large write,
# fsync, rename), run one after the other on the same input; medians. Figures only.
#   bash bench/recforge.sh BIN_FOLDER
set -u
bin=${1:-build/bin}
bin=$(cd "$bin" 2>/dev/null && pwd || echo "$bin")
recforge="$bin/RECFORGE"
[ -x "$recforge" ] || { echo "recforge.sh: $recforge not built"; exit 0; }
source "$(dirname "$0")/bench_lib.bash"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-recforge-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
bench_reference note_builder "$scratch" || { echo "recforge.sh: no C compiler for the reference"; exit 0; }

for lines in 32767 1000000; do
    mkdir -p "$scratch/p" "$scratch/r"
    awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "Note line %d: the quick brown fox jumps over the lazy dog\r\n", i }' \
        > "$scratch/p/rawnote"
    cp "$scratch/p/rawnote" "$scratch/r/rawnote"
    rounds=$([ "$lines" -gt 100000 ] && echo 5 || echo 9)
    project=() reference=()
    for round in $(seq 1 "$rounds"); do
        bench_time project sh -c "cd '$scratch/p' && '$recforge' >/dev/null </dev/null"
        bench_time reference sh -c "cd '$scratch/r' && '$scratch/note_builder'"
    done
    cmp -s "$scratch/p/notefile" "$scratch/r/notefile" || echo "recforge.sh: the note files differ"
    bench_row "RECFORGE, $(printf "%'d" "$lines") lines, whole process (median of $rounds)" \
        "$(bench_median "${project[@]}")" "minimal builder" "$(bench_median "${reference[@]}")" "2"
    rm -rf "$scratch/p" "$scratch/r"
done
