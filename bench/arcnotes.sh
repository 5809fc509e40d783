#!/usr/bin/env bash
# ARCNOTES: 100 ZIP archives (made by Info-ZIP's zip) stamped with one comment, the whole
# process with its batch file and 100 pkzip runs. Reports the best of three runs; figures
# only, never a pass or fail. Target: under 2 s.
set -u
bin=${1:-build/bin}
[ -x "$bin/ARCNOTES" ] && [ -x "$bin/pkzip" ] || { echo "arcnotes.sh: ARCNOTES or pkzip not built in $bin"; exit 0; }
command -v zip >/dev/null || { echo "arcnotes.sh: Info-ZIP zip not installed"; exit 0; }
bin=$(cd "$bin" && pwd)
arcnotes="$bin/ARCNOTES"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-arcnotes-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/master"
head -c 20000 /dev/urandom > "$scratch/data.bin"
seq 1 5000 > "$scratch/text.txt"
for i in $(seq -w 1 100); do
    (cd "$scratch" && zip -q "master/FILE$i.ZIP" data.bin text.txt)
done
printf 'Marshlight BBS \263 Node 1\r\nDownloaded from our board\r\n' > "$scratch/ZIPCMT.TXT"

now() { date +%s.%N; }
best=999999
for round in 1 2 3; do
    rm -rf "$scratch/work" && cp -r "$scratch/master" "$scratch/work" && cp "$scratch/ZIPCMT.TXT" "$scratch/work/"
    t0=$(now)
    (cd "$scratch/work" && COMSPEC=/bin/sh ARCNOTES=ZIPCMT.TXT PATH="$bin:$PATH" "$arcnotes" >/dev/null </dev/null)
    code=$?
    t1=$(now)
    [ "$code" -eq 0 ] || echo "arcnotes.sh: round $round: exit code $code"
    stamped=$(cd "$scratch/work" && for f in *.ZIP; do unzip -z "$f" | grep -c 'Downloaded from'; done | grep -c 1)
    [ "$stamped" -eq 100 ] || echo "arcnotes.sh: round $round: $stamped of 100 archives stamped"
    best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { d = b - a; print (d < best) ? d : best }')
done
awk -v t="$best" 'BEGIN {
    printf "ARCNOTES, 100 archives stamped: %.3f s whole process (best of 3; target under 2 s)\n", t
    printf "per archive: %.1f ms\n", t * 10
}'
