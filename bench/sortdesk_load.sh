#!/usr/bin/env bash
# SORTDESK: a 10,000-entry, 30,000-line uploads listing read up to the first prompt.
# Two figures, best of five each: the time until the first "Press <ENTER>" bar shows in a
# terminal (tmux, polled every 5 ms, so up to 5 ms late), and the whole run with the
# input closed (every prompt goes on at once), an upper bound of the same. Figures only.
set -u
bin=${1:-build/bin}
sortdesk="$bin/SORTDESK"
[ -x "$sortdesk" ] || { echo "sortdesk_load.sh: $sortdesk not built"; exit 0; }
bin=$(cd "$bin" && pwd)
sortdesk="$bin/SORTDESK"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-sortdesk-XXXXXX")
socket="marshlight-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/MLBS/NODE1" "$scratch/MLBS/UPLOAD"
printf 'Marshlight BBS\r\nNode 1\r\nC:\\MLBS\r\n' > "$scratch/MLBS/NODE1/srconfig"
printf '1\r\n"ctrl1.dir","Main"\r\n' > "$scratch/MLBS/NODE1/dirmast"
printf '1\r\n"Files",1,"C:\\FILES\\",0\r\n0\r\n"C:\\MLBS\\UPLOAD\\",0,"C:\\MLBS\\DIR"\r\n' \
    > "$scratch/MLBS/NODE1/ctrl1.dir"
awk 'BEGIN {
    for (e = 1; e <= 10000; e++) {
        printf "%-12s  %7d  12-22-26  Upload number %d, a file of the week\r\n", "F" e ".ZIP", e * 17, e
        printf "%31s| second line of the description of upload %d\r\n", "", e
        printf "%31s| third line, with a little more text in it\r\n", ""
    }
}' > "$scratch/MLBS/UPLOADS"
export DOS_DRIVES="C=$scratch"
lines=$(awk 'END { print NR }' "$scratch/MLBS/UPLOADS")

now() { date +%s.%N; }
shorter() { awk -v a="$1" -v b="$2" -v best="$3" 'BEGIN { d = b - a; print (d < best) ? d : best }'; }

best_closed=999999
for round in 1 2 3 4 5; do
    t0=$(now)
    (cd "$scratch" && "$sortdesk" 'C:\MLBS\NODE1' </dev/null >/dev/null)
    t1=$(now)
    best_closed=$(shorter "$t0" "$t1" "$best_closed")
done

best_prompt=""
if command -v tmux >/dev/null; then
    best_prompt=999999
    for round in 1 2 3 4 5; do
        tmux -L "$socket" kill-server 2>/dev/null
        t0=$(now)
        tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench \
            "cd '$scratch' && TERM=tmux-256color exec '$sortdesk' 'C:\\MLBS\\NODE1'"
        for _ in $(seq 1 2000); do
            tmux -L "$socket" capture-pane -p -t bench 2>/dev/null | grep -q 'Press <ENTER> to Continue' && break
            sleep 0.005
        done
        t1=$(now)
        best_prompt=$(shorter "$t0" "$t1" "$best_prompt")
    done
    tmux -L "$socket" kill-server 2>/dev/null
fi

awk -v c="$best_closed" -v p="$best_prompt" -v n="$lines" 'BEGIN {
    printf "SORTDESK listing of 10000 entries, %d lines:\n", n
    if (p != "") printf "  start to the first prompt, in tmux: %.0f ms (best of 5; target under 300 ms)\n", p * 1000
    printf "  whole run with the input closed:  %.0f ms (best of 5)\n", c * 1000
}'
[ -x "${bin%/bin}/bench/sortdesk_load_fetch_bench" ] && "${bin%/bin}/bench/sortdesk_load_fetch_bench" 2>/dev/null | grep BM_

# Large listings, 300,000 and 3,000,000 lines (an entry line and two continuation lines
# each), against awk reading and keeping the same lines (`line[NR] = $0`), one after the
# other on the same file. Time: the whole run with the input closed (start-up, the first
# prompt ended by the input's end, the closing screen), an upper bound of the start-up to
# the first prompt; best of 3. Peak memory: the maximum resident set from /usr/bin/time,
# against the listing's size plus 24 bytes a line.
best_of_3() {
    local best=999999 t0 t1
    for _ in 1 2 3; do
        t0=$(now)
        "$@" </dev/null >/dev/null 2>&1
        t1=$(now)
        best=$(shorter "$t0" "$t1" "$best")
    done
    echo "$best"
}
peak_kb() {
    [ -x /usr/bin/time ] || { echo 0; return; }
    (cd "$scratch" && /usr/bin/time -f '%M' -o "$scratch/peak" "$@" </dev/null >/dev/null 2>&1)
    tail -n 1 "$scratch/peak"
}
run_sortdesk() { (cd "$scratch" && "$sortdesk" 'C:\MLBS\NODE1'); }
keep_lines() { awk '{ line[NR] = $0 } END { print NR }' "$scratch/MLBS/UPLOADS"; }
for large in 300000 3000000; do
    awk -v entries=$((large / 3)) 'BEGIN {
        for (e = 1; e <= entries; e++) {
            printf "%-12s  %7d  12-22-26  Upload number %d, a file of the week\r\n", "F" e ".ZIP", (e * 17) % 10000000, e
            printf "%31s| second line of the description of upload %d\r\n", "", e
            printf "%31s| third line, with a little more text in it\r\n", ""
        }
    }' > "$scratch/MLBS/UPLOADS"
    size=$(wc -c < "$scratch/MLBS/UPLOADS")
    project=$(best_of_3 run_sortdesk)
    reference=$(best_of_3 keep_lines)
    project_kb=$(peak_kb "$sortdesk" 'C:\MLBS\NODE1')
    reference_kb=$(peak_kb awk '{ line[NR] = $0 } END { print NR }' "$scratch/MLBS/UPLOADS")
    awk -v n="$large" -v size="$size" -v p="$project" -v r="$reference" -v pk="$project_kb" -v rk="$reference_kb" 'BEGIN {
        printf "SORTDESK start-up, %d-line listing (%.1f MB):\n", n, size / 1e6
        printf "  time: %.3f s, awk %.3f s, %.2fx (target within 2x)\n", p, r, p / r
        budget = size + 24 * n
        if (pk > 0)
            printf "  peak memory: %.1f MB, awk %.1f MB; listing + 24 B a line %.1f MB: %s\n", pk * 1024 / 1e6,
                   rk * 1024 / 1e6, budget / 1e6, pk * 1024 <= budget ? "within" : "OVER"
    }'
done
exit 0
