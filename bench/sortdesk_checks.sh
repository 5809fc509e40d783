#!/usr/bin/env bash
# How long SORTDESK's checks take on one upload of about 100 MB (a ZIP archive of members
# of 4 MB of text that deflates and of 1 MB of random bytes, in turn), run as the browser runs them, in
# slices of 0.5 ms (build/bench/sortdesk_check_times), best of three:
#   - the board's sizes (a board of 50 download directories of 2,000 files), read once;
#   - the archive test (every member inflated, every CRC checked);
#   - the comparison with the board, which holds a copy of the upload under another
#     name (all 100 MB compared) and a file of the same size but other bytes;
#   - the scan, with `cksum` as the scanner (it reads every byte and says one line),
#     against `cksum` run alone: what SORTDESK adds to a scanner.
# Figures only.
set -u
bin=${1:-build/bin}
times="${bin%/bin}/bench/sortdesk_check_times"
[ -x "$times" ] || { echo "sortdesk_checks.sh: $times not built"; exit 0; }
times=$(cd "$(dirname "$times")" && pwd)/sortdesk_check_times
command -v python3 >/dev/null || { echo "sortdesk_checks.sh: python3 missing (it makes the archive)"; exit 0; }
source "$(dirname "$0")/bench_lib.bash"
source "$(dirname "$0")/bench_board.bash"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-checks-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
c=$scratch/c
bench_board "$c" NODE UP
python3 - "$c/UP/BIG.ZIP" <<'PYEOF'
import os, random, sys, zipfile
random.seed(1)
words = ["".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 9))).encode()
         for _ in range(5000)]
text = b" ".join(random.choice(words) for _ in range(800_000))[:4_000_000]
target = 100 * 1000 * 1000
with open(sys.argv[1], "wb") as f, zipfile.ZipFile(f, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    k = 0
    while f.tell() < target - 4_000_000:
        z.writestr("PART%03d.DAT" % k, os.urandom(1_000_000) if k % 2 else text)
        k += 1
PYEOF
size=$(stat -c %s "$c/UP/BIG.ZIP")
cp "$c/UP/BIG.ZIP" "$c/FILES/D50/COPY.ZIP"
head -c "$size" /dev/urandom > "$c/FILES/D25/OTHER.ZIP"

best() { printf '%s\n' "$@" | sort -g | head -1; }
sizes=() tests=() sames=() scans=() refs=() found=""
for round in 1 2 3; do
    out=$(cd "$c" && DOS_DRIVES="C=$c" SORTDESK_SCAN=cksum "$times" 'C:\NODE' 'C:\UP\BIG.ZIP')
    set -- $out
    sizes+=("$1") tests+=("$2") sames+=("$3") scans+=("$4")
    found=$(printf '%s\n' "$out" | tail -3)
    bench_time refs cksum "$c/UP/BIG.ZIP" >/dev/null
done
awk -v bytes="$size" -v s="$(best "${sizes[@]}")" -v t="$(best "${tests[@]}")" -v m="$(best "${sames[@]}")" \
    -v c="$(best "${scans[@]}")" -v r="$(best "${refs[@]}")" 'BEGIN {
    printf "SORTDESK checks of one upload of %d bytes (best of 3, in slices of 0.5 ms):\n", bytes
    printf "  board sizes, 100,000 files: %.0f ms\n", s
    printf "  archive test: %.0f ms (%.0f MB/s of archive)\n", t, bytes / t / 1000
    printf "  same contents (a copy on the board, all of it compared, and one of the same size): %.0f ms\n", m
    printf "  scan with cksum: %.0f ms, cksum alone %.0f ms (SORTDESK adds %.1f ms)\n", c, r * 1000, c - r * 1000
}'
printf '%s\n' "$found" | sed 's/^/  found: /'
exit 0
