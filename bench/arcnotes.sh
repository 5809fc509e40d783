#!/usr/bin/env bash
# ARCNOTES: 100 and 1,000 small ZIP archives (made by Info-ZIP's zip) stamped with one
# comment, the whole process with its batch file and its pkzip runs, against a shell loop
# of Info-ZIP's `zip -z` over copies of the same archives, one after the other; and the
# same loop with a `sync` of each archive, since pkzip flushes every new archive before it
# replaces the old one. Reports medians of three rounds and the ratios; figures only,
# never a pass or fail.
set -u
bin=${1:-build/bin}
[ -x "$bin/ARCNOTES" ] && [ -x "$bin/pkzip" ] || { echo "arcnotes.sh: ARCNOTES or pkzip not built in $bin"; exit 0; }
command -v zip >/dev/null || { echo "arcnotes.sh: Info-ZIP zip not installed (apt-get install zip)"; exit 0; }
bin=$(cd "$bin" && pwd)
arcnotes="$bin/ARCNOTES"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-arcnotes-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
head -c 20000 /dev/urandom > "$scratch/data.bin"
seq 1 5000 > "$scratch/text.txt"
(cd "$scratch" && zip -q one.zip data.bin text.txt)
printf 'Marshlight BBS \263 Node 1\r\nDownloaded from our board\r\n' > "$scratch/ZIPCMT.TXT"
# zip -z reads its comment up to a line of one dot.
printf 'Marshlight BBS Node 1\nDownloaded from our board\n.\n' > "$scratch/comment.zip.txt"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fill() {   # fill DIR COUNT: COUNT copies of the archive
    rm -rf "$1" && mkdir -p "$1"
    for i in $(seq -w 1 "$2"); do cp "$scratch/one.zip" "$1/FILE$i.ZIP"; done
}

for count in 100 1000; do
    project=() reference=() synced=()
    for round in 1 2 3; do
        fill "$scratch/work" "$count" && cp "$scratch/ZIPCMT.TXT" "$scratch/work/"
        t0=$(now)
        (cd "$scratch/work" && COMSPEC=/bin/sh ARCNOTES=ZIPCMT.TXT "$arcnotes" >/dev/null </dev/null)
        code=$?
        t1=$(now)
        project+=("$(elapsed "$t0" "$t1")")
        [ "$code" -eq 0 ] || echo "arcnotes.sh: round $round: exit code $code"
        stamped=$(cd "$scratch/work" && for f in *.ZIP; do unzip -z "$f" | grep -c 'Downloaded from'; done | grep -c 1)
        [ "$stamped" -eq "$count" ] || echo "arcnotes.sh: round $round: $stamped of $count archives stamped"

        fill "$scratch/work" "$count"
        t0=$(now)
        (cd "$scratch/work" && for f in *.ZIP; do zip -q -z "$f" < "$scratch/comment.zip.txt"; done)
        t1=$(now)
        reference+=("$(elapsed "$t0" "$t1")")

        fill "$scratch/work" "$count"
        t0=$(now)
        (cd "$scratch/work" && for f in *.ZIP; do zip -q -z "$f" < "$scratch/comment.zip.txt" && sync "$f"; done)
        t1=$(now)
        synced+=("$(elapsed "$t0" "$t1")")
    done
    p=$(printf '%s\n' "${project[@]}" | median)
    r=$(printf '%s\n' "${reference[@]}" | median)
    s=$(printf '%s\n' "${synced[@]}" | median)
    awk -v n="$count" -v p="$p" -v r="$r" -v s="$s" 'BEGIN {
        printf "ARCNOTES, %d archives: %.3f s (%.2f ms an archive, median of 3)\n", n, p, p * 1000 / n
        printf "a loop of zip -z over the same archives: %.3f s; ratio %.2f (target 1.5 or less)\n", r, p / r
        printf "the same loop with a sync of each archive: %.3f s; ratio %.2f\n", s, p / s
    }'
done
