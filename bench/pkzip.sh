#!/usr/bin/env bash
# pkzip: the comment of a 300 MB archive set, against Info-ZIP's `zip -z` on a copy of
# the same archive, one after the other, five rounds; and the same `zip -z` followed by a
# `sync` of the file, since pkzip flushes the new archive before it replaces the old.
# Reports medians, the ratios and pkzip's peak memory; figures only, never a pass or fail.
set -u
bin=${1:-build/bin}
pkzip="$(cd "$bin" 2>/dev/null && pwd)/pkzip"
[ -x "$pkzip" ] || { echo "pkzip.sh: $pkzip not built"; exit 0; }
command -v zip >/dev/null || { echo "pkzip.sh: Info-ZIP zip not installed (apt-get install zip)"; exit 0; }
[ -x /usr/bin/time ] || { echo "pkzip.sh: /usr/bin/time not installed"; exit 0; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-pkzip-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for i in $(seq -w 1 30); do head -c 10000000 /dev/urandom > "$scratch/part$i.bin"; done
(cd "$scratch" && zip -q -0 project.zip part*.bin && rm part*.bin && cp project.zip reference.zip)
printf 'Marshlight BBS \263 Node 1\r\n' > "$scratch/comment.txt"
# zip -z reads its comment up to a line of one dot.
printf 'Marshlight BBS Node 1\n.\n' > "$scratch/comment.zip.txt"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
project=() reference=() synced=() memory=0
for round in 1 2 3 4 5; do
    sync
    t0=$(now)
    kb=$(cd "$scratch" && /usr/bin/time -f %M "$pkzip" -z project.zip < comment.txt 2>&1 >/dev/null | tail -1)
    t1=$(now)
    project+=("$(elapsed "$t0" "$t1")")
    [ "$kb" -gt "$memory" ] && memory=$kb
    sync
    t0=$(now)
    (cd "$scratch" && zip -q -z reference.zip < comment.zip.txt)
    t1=$(now)
    reference+=("$(elapsed "$t0" "$t1")")
    sync
    t0=$(now)
    (cd "$scratch" && zip -q -z reference.zip < comment.zip.txt && sync reference.zip)
    t1=$(now)
    synced+=("$(elapsed "$t0" "$t1")")
done
(cd "$scratch" && unzip -tq project.zip >/dev/null) || echo "pkzip.sh: the stamped archive does not test clean"

p=$(printf '%s\n' "${project[@]}" | median)
r=$(printf '%s\n' "${reference[@]}" | median)
s=$(printf '%s\n' "${synced[@]}" | median)
awk -v p="$p" -v r="$r" -v s="$s" -v m="$memory" 'BEGIN {
    printf "pkzip -z, 300 MB archive: %.3f s (median of 5), peak memory %.1f MB (target at most 16 MB)\n", p, m / 1024
    printf "zip -z of the same archive: %.3f s; ratio %.2f (target 1.5 or less)\n", r, p / r
    printf "zip -z and sync of the file: %.3f s; ratio %.2f\n", s, p / s
}'
