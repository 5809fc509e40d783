#!/usr/bin/env bash
# SORTDESK's "Already on board" hint: a board of 50 download directories (five control
# directory files of ten each) holding 2,000 files each, and 200 entries, half of them on
# the board (each in a different directory, same size), half nowhere. Figures, best of
# five: the board read once before the first entry, and one entry's look-up, against a few
# lines of C that make the same look-ups by reading the directories (opendir, readdir,
# strcasecmp; stat for the sizes). Figures only.
set -u
bin=${1:-build/bin}
lookup="${bin%/bin}/bench/sortdesk_board_lookup"
[ -x "$lookup" ] || { echo "sortdesk_board.sh: $lookup not built"; exit 0; }
command -v cc >/dev/null || { echo "sortdesk_board.sh: no C compiler for the reference"; exit 0; }
lookup=$(cd "$(dirname "$lookup")" && pwd)/sortdesk_board_lookup
source "$(dirname "$0")/bench_board.bash"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-board-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
c=$scratch/c
bench_board "$c" NODE UP
for d in $(seq 1 50); do printf '%s/FILES/D%02d\n' "$c" "$d"; done > "$scratch/dirs"
names=()
for k in $(seq 0 199); do
    if [ $((k % 2)) -eq 0 ]; then
        name=$(printf 'D%02dF%d.ZIP' $(( k % 50 + 1 )) $(( k * 7 % 2000 )))
        : > "$c/UP/$name"
    else
        name="NEW$k.ZIP"
    fi
    names+=("$name")
done

cat > "$scratch/reference.c" <<'CEOF'
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
/* reference DIRS-FILE UPLOAD-DIR NAME...: the first directory holding each name, found
   by reading the directories in order; the sizes compared by stat. */
int main(int argc, char **argv) {
    char dirs[64][4096], path[8300], up[8300];
    int count = 0, found = 0, same = 0;
    FILE *f = fopen(argv[1], "r");
    while (count < 64 && fgets(dirs[count], sizeof dirs[count], f)) { dirs[count][strcspn(dirs[count], "\n")] = 0; count++; }
    fclose(f);
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (int k = 3; k < argc; k++) {
        int hit = 0;
        for (int d = 0; d < count && !hit; d++) {
            DIR *dir = opendir(dirs[d]);
            struct dirent *e;
            while (dir && (e = readdir(dir)) != NULL) {
                if (strcasecmp(e->d_name, argv[k]) != 0) continue;
                struct stat s1, s2;
                snprintf(path, sizeof path, "%s/%s", dirs[d], e->d_name);
                snprintf(up, sizeof up, "%s/%s", argv[2], argv[k]);
                if (stat(path, &s1) != 0 || !S_ISREG(s1.st_mode)) continue;
                hit = 1;
                found++;
                if (stat(up, &s2) == 0 && s1.st_size == s2.st_size) same++;
                break;
            }
            if (dir) closedir(dir);
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &b);
    double ms = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
    printf("%.4f %d %d\n", ms / (argc - 3), found, same);
    return 0;
}
CEOF
cc -O2 -o "$scratch/reference" "$scratch/reference.c" || { echo "sortdesk_board.sh: the reference does not build"; exit 0; }

best_read=999999 best_entry=999999 best_ref=999999 ours="" theirs=""
for round in 1 2 3 4 5; do
    ours=$(cd "$c" && DOS_DRIVES="C=$c" "$lookup" 'C:\NODE' "${names[@]}")
    theirs=$("$scratch/reference" "$scratch/dirs" "$c/UP" "${names[@]:0:40}")   # 40 are enough for it
    set -- $ours
    best_read=$(awk -v a="$1" -v b="$best_read" 'BEGIN { print (a < b) ? a : b }')
    best_entry=$(awk -v a="$2" -v b="$best_entry" 'BEGIN { print (a < b) ? a : b }')
    set -- $theirs
    best_ref=$(awk -v a="$1" -v b="$best_ref" 'BEGIN { print (a < b) ? a : b }')
done
set -- $ours
found=$3 same=$4
set -- $theirs
awk -v r="$best_read" -v e="$best_entry" -v ref="$best_ref" -v f="$found" -v s="$same" -v rf="$2" -v rs="$3" 'BEGIN {
    printf "SORTDESK board of 50 download directories of 2000 files, 200 entries (%d on the board, %d of the same size; the reference %d of its 40, %d):\n", f, s, rf, rs
    printf "  board read once, before the first entry: %.1f ms (best of 5)\n", r
    printf "  look-up per entry: %.4f ms (target at most 5 ms); the C reference reading the directories: %.3f ms; ratio %.4f\n", e, ref, e / ref
}'
exit 0
