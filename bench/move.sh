#!/usr/bin/env bash
# move: a 100 MB file across drives (copy and delete) against cp plus rm of the same
# file. Reports the best of five runs of each; figures only, never a pass or fail.
set -u
bin=${1:-build/bin}
move="$(cd "$bin" 2>/dev/null && pwd)/move"
[ -x "$move" ] || { echo "move.sh: $move not built"; exit 0; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-move-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/c/WORK" "$scratch/d/ARCHIVE"
head -c 100000000 /dev/urandom > "$scratch/master.dat"
export DOS_DRIVES="C=$scratch/c;D=$scratch/d"

now() { date +%s.%N; }
# The time from $1 to $2, or $3 when that was shorter.
shorter() { awk -v a="$1" -v b="$2" -v best="$3" 'BEGIN { d = b - a; print (d < best) ? d : best }'; }
best_move=999999 best_cp=999999
for round in 1 2 3 4 5; do
    cp "$scratch/master.dat" "$scratch/c/WORK/BIG.DAT"
    rm -f "$scratch/d/ARCHIVE/BIG.DAT"
    t0=$(now)
    (cd "$scratch/c/WORK" && "$move" BIG.DAT 'D:\ARCHIVE' >/dev/null </dev/null)
    t1=$(now)
    cmp -s "$scratch/master.dat" "$scratch/d/ARCHIVE/BIG.DAT" || echo "move.sh: round $round: move gave a different file"
    [ -e "$scratch/c/WORK/BIG.DAT" ] && echo "move.sh: round $round: move kept the source"
    best_move=$(shorter "$t0" "$t1" "$best_move")

    cp "$scratch/master.dat" "$scratch/c/WORK/BIG.DAT"
    rm -f "$scratch/d/ARCHIVE/BIG.DAT"
    t0=$(now)
    cp -p "$scratch/c/WORK/BIG.DAT" "$scratch/d/ARCHIVE/BIG.DAT" && rm "$scratch/c/WORK/BIG.DAT"
    t1=$(now)
    best_cp=$(shorter "$t0" "$t1" "$best_cp")
done

awk -v m="$best_move" -v c="$best_cp" 'BEGIN {
    printf "move 100 MB across drives: %.3f s (best of 5)\n", m
    printf "cp -p + rm of the same file: %.3f s (best of 5)\n", c
    printf "ratio move / (cp + rm): %.2f (target 1.20 or less)\n", m / c
}'
