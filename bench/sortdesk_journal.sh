#!/usr/bin/env bash
# SORTDESK's move journal against its move phase, 1,000 entries (each with one
# continuation line, assigned DIR 1 and target 1), on one drive (renames) and across
# drives (20 KB copies):
#   - the move phase: a whole run less a run that quits at the last entry (the same
#     start-up, load and browsing), best of three;
#   - the journal: measured inside the process by build/bench/sortdesk_journal_cost on
#     the same BBS: the plan (a name check per destination, where each description
#     file's first block goes), the journal written whole and flushed, the commit of the
#     description files at the end, and the journal's removal; best of three.
# Target: the journal at most a tenth of the move phase. Figures only, never a pass or
# fail. Both drives are folders of one file system here (no second file system is
# mounted), as in bench/sortdesk_move.sh.
set -u
bin=${1:-build/bin}
sortdesk="$bin/SORTDESK"
journal="$bin/../bench/sortdesk_journal_cost"
[ -x "$sortdesk" ] && [ -x "$journal" ] || { echo "sortdesk_journal.sh: $sortdesk or $journal not built"; exit 0; }
sortdesk=$(cd "$(dirname "$sortdesk")" && pwd)/SORTDESK
journal=$(cd "$(dirname "$journal")" && pwd)/sortdesk_journal_cost

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-sortdesk-journal-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
entries=1000

m=$scratch/master
mkdir -p "$m/c/BBS/NODE" "$m/c/BBS/UP" "$m/c/FILES" "$m/d/FILES"
printf 'Bench BBS\r\nNode 1\r\nC:\\BBS\r\n' > "$m/c/BBS/NODE/srconfig"
printf '2\r\n"SAME.CTL","x"\r\n"CROSS.CTL","y"\r\n' > "$m/c/BBS/NODE/dirmast"
printf '1\r\n"Files",1,"C:\\FILES\\",0\r\n0\r\n"C:\\BBS\\UP\\",0\r\n"C:\\BBS\\DIR"\r\n' > "$m/c/BBS/NODE/SAME.CTL"
printf '1\r\n"Files",1,"D:\\FILES\\",0\r\n0\r\n"C:\\BBS\\UP\\",0\r\n"C:\\BBS\\DIR"\r\n' > "$m/c/BBS/NODE/CROSS.CTL"
head -c 20000 /dev/urandom > "$scratch/upload.bin"
awk -v n="$entries" 'BEGIN {
    for (i = 1; i <= n; i++) {
        printf "%-12s%9d  12-21-26  Bench upload number %d\r\n", sprintf("F%07d.ZIP", i), 20000, i
        printf "%31s| second line of upload %d\r\n", "", i
    }
}' > "$m/c/BBS/UPLOADS"
for i in $(seq 1 "$entries"); do cp "$scratch/upload.bin" "$m/c/BBS/UP/$(printf 'F%07d.ZIP' "$i")"; done

# $1: "" for one drive, the cursor right for the second control directory; $2: entries
# assigned before the end (all of them, or all but the last and then quit).
keys() {
    printf '\r\r%s' "$1"
    for i in $(seq 1 "$2"); do printf '\033\033[D1\r\r'; done
    if [ "$2" -lt "$entries" ]; then printf 'qY\r\r'; else printf '\r\r'; fi
}
right=$(printf '\033[C')
keys "" "$entries" > "$scratch/same_all"
keys "" $((entries - 1)) > "$scratch/same_quit"
keys "$right" "$entries" > "$scratch/cross_all"
keys "$right" $((entries - 1)) > "$scratch/cross_quit"

now() { date +%s.%N; }
fresh() { rm -rf "$scratch/work" && cp -r "$m" "$scratch/work"; }
env_drives() { echo "C=$scratch/work/c;D=$scratch/work/d"; }

best_run() {   # $1 key file: the best whole-process time of three, in seconds
    local best=999999 t0 t1
    for round in 1 2 3; do
        fresh
        t0=$(now)
        (cd "$scratch/work/c" && DOS_DRIVES=$(env_drives) "$sortdesk" 'C:\BBS\NODE' < "$1" > /dev/null 2>&1)
        t1=$(now)
        best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { d = b - a; print (d < best) ? d : best }')
    done
    echo "$best"
}

best_journal() {   # $1 control index: the best total of three, in seconds, and its parts
    local best=999999 parts="" line total
    for round in 1 2 3; do
        fresh
        line=$(cd "$scratch/work/c" && DOS_DRIVES=$(env_drives) "$journal" 'C:\BBS\NODE' "$1" 2>&1 > /dev/null | tail -1)
        total=$(echo "$line" | awk '{ print ($1 + $2 + $3 + $4) / 1e6 }')
        if awk -v t="$total" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$total; parts=$line; fi
    done
    echo "$best $parts"
}

for case in same cross; do
    index=0; what="one drive (renames)"
    [ "$case" = cross ] && { index=1; what="across drives (20 KB copies)"; }
    all=$(best_run "$scratch/${case}_all")
    quit=$(best_run "$scratch/${case}_quit")
    read -r spent plan written removed committed < <(best_journal "$index")
    awk -v all="$all" -v quit="$quit" -v j="$spent" -v p="$plan" -v w="$written" -v r="$removed" -v c="$committed" \
        -v n="$entries" -v what="$what" 'BEGIN {
        move = all - quit
        printf "SORTDESK move journal, %d entries %s: move phase %.1f ms; journal %.2f ms (plan %.2f, written and flushed %.2f, descriptions committed %.2f, removed %.2f); ratio %.3f (target at most 0.1)\n",
            n, what, move * 1000, j * 1000, p / 1000, w / 1000, c / 1000, r / 1000, j / move
    }'
done
