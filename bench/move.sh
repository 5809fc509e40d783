#!/usr/bin/env bash
# move: files of 100 MB and 1 GB moved across file systems (copy and delete), against
# `cp --preserve=timestamps`, `sync` of the copy and `rm` of the same file, run one
# after the other; medians. Drive D is a file system of its own: a tmpfs mounted for the
# run when running as root (removed afterwards); otherwise both drives share one file
# system, and the output says so. Figures only, never a pass or fail.
#   bash bench/move.sh BIN_FOLDER
set -u
bin=${1:-build/bin}
move="$(cd "$bin" 2>/dev/null && pwd)/move"
[ -x "$move" ] || { echo "move.sh: $move not built"; exit 0; }
source "$(dirname "$0")/bench_lib.bash"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-move-XXXXXX")
trap 'bench_second_drive_end; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/c/WORK"
bench_second_drive "$scratch/d" 2600m
mkdir -p "$scratch/d/ARCHIVE"
echo "move.sh: $bench_drives_note"
export DOS_DRIVES="C=$scratch/c;D=$scratch/d"

for megabytes in 100 1000; do
    head -c $((megabytes * 1000000)) /dev/urandom > "$scratch/master.dat"
    rounds=$([ "$megabytes" -gt 100 ] && echo 3 || echo 5)
    project=() reference=()
    for round in $(seq 1 "$rounds"); do
        cp "$scratch/master.dat" "$scratch/c/WORK/BIG.DAT"
        rm -f "$scratch/d/ARCHIVE/BIG.DAT"
        bench_time project sh -c "cd '$scratch/c/WORK' && '$move' BIG.DAT 'D:\\ARCHIVE' >/dev/null </dev/null"
        cmp -s "$scratch/master.dat" "$scratch/d/ARCHIVE/BIG.DAT" || echo "move.sh: round $round: move gave a different file"
        [ -e "$scratch/c/WORK/BIG.DAT" ] && echo "move.sh: round $round: move kept the source"

        cp "$scratch/master.dat" "$scratch/c/WORK/BIG.DAT"
        rm -f "$scratch/d/ARCHIVE/BIG.DAT"
        bench_time reference sh -c "cp --preserve=timestamps '$scratch/c/WORK/BIG.DAT' '$scratch/d/ARCHIVE/BIG.DAT' && sync '$scratch/d/ARCHIVE/BIG.DAT' && rm '$scratch/c/WORK/BIG.DAT'"
    done
    rm -f "$scratch/d/ARCHIVE/BIG.DAT" "$scratch/master.dat"
    bench_row "move, $megabytes MB across file systems (median of $rounds)" \
        "$(bench_median "${project[@]}")" "cp --preserve=timestamps + sync + rm" "$(bench_median "${reference[@]}")" "1.1"
done
