#!/usr/bin/env bash
# SORTDESK: a 10,000-entry, 30,000-line uploads listing read up to the first prompt,
# then listings of 300,000 and 3,000,000 lines against awk (see below).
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

# Start-up on 300,000 and 3,000,000 listing lines (entries of three lines), whole run
# with the input closed (start-up to the first prompt, which goes on at once, and the
# quit), against awk reading and keeping the same lines; medians, and SORTDESK's peak
# memory against the listing's size plus 24 bytes a line. Sizes stay within 7 digits, so
# every entry line keeps its columns (and is one).
source "$(dirname "$0")/bench_lib.bash"
for lines in 300000 3000000; do
    awk -v n=$((lines / 3)) 'BEGIN {
        for (e = 1; e <= n; e++) {
            printf "%-12s  %7d  12-22-26  Upload number %d, a file of the week\r\n", "F" e ".ZIP", e * 17 % 10000000, e
            printf "%31s| second line of the description of upload %d\r\n", "", e
            printf "%31s| third line, with a little more text in it\r\n", ""
        }
    }' > "$scratch/MLBS/UPLOADS"
    size=$(stat -c %s "$scratch/MLBS/UPLOADS")
    rounds=$([ "$lines" -gt 1000000 ] && echo 3 || echo 5)
    project=() reference=()
    for round in $(seq 1 "$rounds"); do
        bench_time project sh -c "cd '$scratch' && '$sortdesk' 'C:\\MLBS\\NODE1' </dev/null >/dev/null"
        bench_time reference awk 'BEGIN { RS = "\r\n" } { kept[NR] = $0 } END { if (NR == 0) print "none" }' "$scratch/MLBS/UPLOADS"
    done
    bench_row "SORTDESK start-up, $lines listing lines ($size bytes), input closed (median of $rounds)" \
        "$(bench_median "${project[@]}")" "awk keeping the lines" "$(bench_median "${reference[@]}")" "2"
    if [ -x /usr/bin/time ]; then
        (cd "$scratch" && /usr/bin/time -f '%M' -o "$scratch/peak" "$sortdesk" 'C:\MLBS\NODE1' </dev/null >/dev/null)
        awk -v kb="$(cat "$scratch/peak")" -v s="$size" -v n="$lines" 'BEGIN {
            printf "  peak memory %.1f MB; the listing plus 24 bytes a line: %.1f MB (ratio %.2f)\n",
                   kb / 1024, (s + 24 * n) / 1048576, kb * 1024 / (s + 24 * n) }'
    fi
done
exit 0
