# Shared by the SORTDESK benchmarks of the checks and the board (sourced; not a benchmark
# itself): a board of 50 download directories of 2,000 files each (100,000 files), in
# five control directory files of ten. Figures only; nothing here passes or fails.

# bench_board C NODE UP: in drive C's folder C, the node home folder NODE (srconfig,
# dirmast, CTL1 to CTL5) and the upload folder UP, both named from C (BBS/UP is C:\BBS\UP\);
# the download directories C:\FILES\D01\ to C:\FILES\D50\ hold the empty files D01F0.ZIP
# to D50F1999.ZIP.
bench_board() {
    local c=$1 node=$2 up=$3 n k d dir
    mkdir -p "$c/$node" "$c/$up"
    printf 'Bench BBS\r\nNode 1\r\nC:\\BBS\r\n' > "$c/$node/srconfig"
    { printf '5\r\n'; for n in 1 2 3 4 5; do printf '"CTL%d","Areas %d"\r\n' "$n" "$n"; done; } > "$c/$node/dirmast"
    for n in 1 2 3 4 5; do
        {
            printf '10\r\n'
            for k in $(seq 1 10); do d=$(( (n - 1) * 10 + k )); printf '"Area %d",%d,"C:\\FILES\\D%02d\\",0\r\n' "$d" "$d" "$d"; done
            printf '0\r\n"C:\\%s\\",0\r\n"C:\\BBS\\DIR"\r\n' "${up//\//\\}"
        } > "$c/$node/CTL$n"
    done
    for d in $(seq 1 50); do
        dir=$(printf '%s/FILES/D%02d' "$c" "$d")
        mkdir -p "$dir"
        (cd "$dir" && seq 0 1999 | awk -v d="$d" '{ printf "D%02dF%d.ZIP\n", d, $1 }' | xargs touch)
    done
}
