#!/usr/bin/env bash
# The cost of flushing each copy to disk before its source goes: move takes 200 files of
# 64 KB (and one of 100 MB) across two drives, against the same move with its flushes
# made no-ops (bench/no_flush.c preloaded), cp -p + sync + rm of each file, and cp -p + rm
# without the flush, one after the other on the same input. Drive D is
# a loop-mounted ext4 of its own when run as root (made here and removed afterwards), else
# both drives share one file system (said in the output). Best of three; figures only,
# never a pass or fail.
set -u
bin=${1:-build/bin}
move="$(cd "$bin" 2>/dev/null && pwd)/move"
[ -x "$move" ] || { echo "copy_flush.sh: $move not built"; exit 0; }

source "$(dirname "$0")/bench_lib.bash"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-flush-XXXXXX")
trap 'bench_second_drive_end; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/c/WORK" "$scratch/master"
bench_second_drive "$scratch/d" 400M ext4
echo "copy_flush.sh: $bench_drives_note"
mkdir -p "$scratch/d/ARCHIVE"
for n in $(seq 1 200); do head -c 65536 /dev/urandom > "$scratch/master/F$n.DAT"; done
head -c 100000000 /dev/urandom > "$scratch/big.dat"
noflush=""
if command -v cc >/dev/null && cc -shared -fPIC -O2 -o "$scratch/no_flush.so" "$(dirname "$0")/no_flush.c" 2>/dev/null; then
    noflush="$scratch/no_flush.so"
fi
export DOS_DRIVES="C=$scratch/c;D=$scratch/d"

now() { date +%s.%N; }
shorter() { awk -v a="$1" -v b="$2" -v best="$3" 'BEGIN { d = b - a; print (d < best) ? d : best }'; }
fresh() { rm -f "$scratch"/c/WORK/* "$scratch"/d/ARCHIVE/*; cp "$scratch"/master/* "$scratch/c/WORK/"; sync; }
freshBig() { rm -f "$scratch"/c/WORK/* "$scratch"/d/ARCHIVE/*; cp "$scratch/big.dat" "$scratch/c/WORK/BIG.DAT"; sync; }

best_move=999 best_sync=999 best_plain=999 big_move=999 big_sync=999 big_plain=999 best_nf=999 big_nf=999
for round in 1 2 3; do
    fresh; t0=$(now)
    (cd "$scratch/c/WORK" && for f in F*.DAT; do "$move" "$f" 'D:\ARCHIVE' >/dev/null </dev/null; done)
    t1=$(now); best_move=$(shorter "$t0" "$t1" "$best_move")
    [ "$(ls "$scratch/d/ARCHIVE" | wc -l)" = 200 ] || echo "copy_flush.sh: round $round: move did not move all 200"

    if [ -n "$noflush" ]; then
        fresh; t0=$(now)
        (cd "$scratch/c/WORK" && for f in F*.DAT; do LD_PRELOAD="$noflush" "$move" "$f" 'D:\ARCHIVE' >/dev/null </dev/null; done)
        t1=$(now); best_nf=$(shorter "$t0" "$t1" "$best_nf")
        freshBig; t0=$(now)
        (cd "$scratch/c/WORK" && LD_PRELOAD="$noflush" "$move" BIG.DAT 'D:\ARCHIVE' >/dev/null </dev/null)
        t1=$(now); big_nf=$(shorter "$t0" "$t1" "$big_nf")
    fi

    fresh; t0=$(now)
    (cd "$scratch/c/WORK" && for f in F*.DAT; do cp -p "$f" "$scratch/d/ARCHIVE/$f" && sync "$scratch/d/ARCHIVE/$f" && rm "$f"; done)
    t1=$(now); best_sync=$(shorter "$t0" "$t1" "$best_sync")

    fresh; t0=$(now)
    (cd "$scratch/c/WORK" && for f in F*.DAT; do cp -p "$f" "$scratch/d/ARCHIVE/$f" && rm "$f"; done)
    t1=$(now); best_plain=$(shorter "$t0" "$t1" "$best_plain")

    freshBig; t0=$(now)
    (cd "$scratch/c/WORK" && "$move" BIG.DAT 'D:\ARCHIVE' >/dev/null </dev/null)
    t1=$(now); big_move=$(shorter "$t0" "$t1" "$big_move")
    cmp -s "$scratch/big.dat" "$scratch/d/ARCHIVE/BIG.DAT" || echo "copy_flush.sh: round $round: move gave a different file"

    freshBig; t0=$(now)
    cp -p "$scratch/c/WORK/BIG.DAT" "$scratch/d/ARCHIVE/BIG.DAT" && sync "$scratch/d/ARCHIVE/BIG.DAT" && rm "$scratch/c/WORK/BIG.DAT"
    t1=$(now); big_sync=$(shorter "$t0" "$t1" "$big_sync")

    freshBig; t0=$(now)
    cp -p "$scratch/c/WORK/BIG.DAT" "$scratch/d/ARCHIVE/BIG.DAT" && rm "$scratch/c/WORK/BIG.DAT"
    t1=$(now); big_plain=$(shorter "$t0" "$t1" "$big_plain")
done

awk -v m="$best_move" -v s="$best_sync" -v p="$best_plain" -v bm="$big_move" -v bs="$big_sync" -v bp="$big_plain" \
    -v nf="$best_nf" -v bnf="$big_nf" 'BEGIN {
    printf "200 files of 64 KB, one move each: %.3f s; cp -p + sync + rm %.3f s (ratio %.2f); cp -p + rm %.3f s\n", m, s, m / s, p
    if (nf < 999) printf "  move without its flushes %.3f s: the flushes cost move %.2fx\n", nf, m / nf
    printf "  the flush costs cp %.2fx\n", s / p
    printf "one file of 100 MB: %.3f s; cp -p + sync + rm %.3f s (ratio %.2f); cp -p + rm %.3f s\n", bm, bs, bm / bs, bp
    if (bnf < 999) printf "  move without its flushes %.3f s: the flushes cost move %.2fx\n", bnf, bm / bnf
    printf "  the flush costs cp %.2fx\n", bs / bp
}'
