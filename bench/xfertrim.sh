#!/usr/bin/env bash
# XFERTRIM: a 32,767-record priv.dat (every third record marked deleted), whole process,
# against cp of the same file. Reports the best of five runs of each; figures only,
# never a pass or fail.
set -u
bin=${1:-build/bin}
xfertrim="$(cd "$bin" 2>/dev/null && pwd)/XFERTRIM"
[ -x "$xfertrim" ] || { echo "xfertrim.sh: $xfertrim not built"; exit 0; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-xfertrim-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run"
python3 - "$scratch/master.dat" <<'PY'
import sys
with open(sys.argv[1], "wb") as out:
    for k in range(32767):
        record = bytearray(b"%05d" % (k % 100000) + b"r" * 90)
        record[84] = ord("*") if k % 3 == 0 else ord(" ")
        out.write(record)
PY
export DOS_DRIVES="C=$scratch"

now() { date +%s.%N; }
shorter() { awk -v a="$1" -v b="$2" -v best="$3" 'BEGIN { d = b - a; print (d < best) ? d : best }'; }
best_pack=999999 best_cp=999999
for round in 1 2 3 4 5; do
    cp "$scratch/master.dat" "$scratch/run/priv.dat"
    t0=$(now)
    (cd "$scratch/run" && "$xfertrim" >/dev/null </dev/null)
    t1=$(now)
    size=$(stat -c %s "$scratch/run/priv.dat")
    [ "$size" -eq $((21844 * 95)) ] || echo "xfertrim.sh: round $round: packed size $size"
    best_pack=$(shorter "$t0" "$t1" "$best_pack")

    t0=$(now)
    cp "$scratch/master.dat" "$scratch/run/copy.dat"
    t1=$(now)
    best_cp=$(shorter "$t0" "$t1" "$best_cp")
done

awk -v p="$best_pack" -v c="$best_cp" 'BEGIN {
    printf "XFERTRIM on 32,767 records (3,112,865 bytes): %.1f ms (best of 5; target under 100 ms)\n", p * 1000
    printf "cp of the same file: %.1f ms (best of 5)\n", c * 1000
}'
