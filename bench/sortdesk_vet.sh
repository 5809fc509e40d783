#!/usr/bin/env bash
# SORTDESK's checks of the uploads against a build without them, in a terminal (a pty):
# 100 uploads of 10 MB (ZIP archives, each compared with the board's ten files of its
# size, one of them a copy) and a board of 50 download directories of 2,000 files
# (100,000 files). Figures, medians of three runs each, this build / the reference /
# ratio:
#   - the first screen: from the start to the first entry shown, the sysop's two Enters
#     at once (the board is read between them);
#   - an arrow key to the end of its redraw, 40 keys 60 ms apart, once the first entry
#     shown is checked, while the checks of the other 99 uploads run;
#   - how long the checks of all 100 uploads take, seen from the first entry (this build).
# The reference is SORTDESK built without the checks (REFERENCE, or the commit in
# $SORTDESK_REFERENCE, default cc50b02), made in a scratch folder when no reference
# binary is given:   bash bench/sortdesk_vet.sh build/bin [REFERENCE-SORTDESK]
set -u
bin=${1:-build/bin}
reference=${2:-}
sortdesk="$bin/SORTDESK"
[ -x "$sortdesk" ] || { echo "sortdesk_vet.sh: $sortdesk not built"; exit 0; }
sortdesk=$(cd "$(dirname "$sortdesk")" && pwd)/SORTDESK
command -v python3 >/dev/null || { echo "sortdesk_vet.sh: python3 missing"; exit 0; }
source "$(dirname "$0")/bench_lib.bash"
source "$(dirname "$0")/bench_board.bash"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-vet-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if [ -z "$reference" ]; then
    commit=${SORTDESK_REFERENCE:-cc50b02}
    mkdir -p "$scratch/ref-src"
    if ! git -C "$bench_dir/.." archive "$commit" | tar -x -C "$scratch/ref-src" 2>/dev/null ||
       ! cmake -S "$scratch/ref-src" -B "$scratch/ref-build" -DBUILD_TESTING=OFF >/dev/null 2>&1 ||
       ! cmake --build "$scratch/ref-build" --target SORTDESK -j 6 >/dev/null 2>&1; then
        echo "sortdesk_vet.sh: the reference ($commit) does not build"; exit 0
    fi
    reference="$scratch/ref-build/bin/SORTDESK"
fi
echo "sortdesk_vet.sh: reference $reference"

c=$scratch/c
bench_board "$c" BBS/NODE BBS/UP
python3 - "$scratch/upload.zip" <<'PYEOF'
import os, random, sys, zipfile
random.seed(2)
words = ["".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 9))).encode()
         for _ in range(3000)]
text = b" ".join(random.choice(words) for _ in range(400_000))[:2_000_000]
with open(sys.argv[1], "wb") as f, zipfile.ZipFile(f, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    k = 0
    while f.tell() < 10_000_000 - 1_100_000:
        z.writestr("PART%02d.DAT" % k, os.urandom(1_000_000) if k % 2 else text)
        k += 1
    z.writestr("FILE_ID.DIZ", b"A bench upload\r\n")
PYEOF
size=$(stat -c %s "$scratch/upload.zip")
for i in $(seq 1 100); do cp "$scratch/upload.zip" "$c/BBS/UP/$(printf 'U%07d.ZIP' "$i")"; done
for d in $(seq 1 9); do head -c "$size" /dev/urandom > "$(printf '%s/FILES/D%02d/SAME%d.ZIP' "$c" $((d * 5)) "$d")"; done
cp "$scratch/upload.zip" "$c/FILES/D50/COPY.ZIP"
awk 'BEGIN { for (i = 1; i <= 100; i++) printf "%-12s%9d  12-21-26  Bench upload number %d\r\n", sprintf("U%07d.ZIP", i), 10000000, i }' \
    > "$c/BBS/UPLOADS"

drive() {   # $1 SORTDESK, $2 1 when it checks: first screen, arrow median and worst, checks, in ms
    SORTDESK="$1" CHECKED="$2" C="$c" python3 - <<'PYEOF'
import os, pty, select, time, statistics, fcntl, struct, termios
c = os.environ["C"]
env = dict(os.environ, DOS_DRIVES="C=%s" % c, TERM="xterm-256color", LINES="25", COLUMNS="80")
t0 = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    os.chdir(c)
    os.execve(env["SORTDESK"], [env["SORTDESK"], "C:\\BBS\\NODE"], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
seen = b""
def until(text, limit=60.0):
    """Reads until text has come; the time it came."""
    global seen
    start = time.monotonic()
    while text not in seen and time.monotonic() - start < limit:
        r, _, _ = select.select([fd], [], [], 0.5)
        if r:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                break
    at = time.monotonic()
    seen = seen[seen.find(text) + len(text):] if text in seen else b""
    return at
def drain(quiet):
    data, last = b"", time.monotonic()
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return data, last
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return data, last
        data += chunk
        last = time.monotonic()
first = until(b"Press <ENTER>") - t0
os.write(fd, b"\r"); t1 = time.monotonic()
board = until(b"Press <ENTER>") - t1
os.write(fd, b"\r"); t2 = time.monotonic()
entry = until(b"Processing 1 of 100") - t2
_, end = drain(0.03)
entry = end - t2
# The keys come once the entry shown is checked (its row 8 would be drawn again then),
# while the other 99 are.
if os.environ.get("CHECKED"):
    until(b"COPY.ZIP", 10.0)
    drain(0.03)
times = []
for i in range(40):
    time.sleep(0.06)
    k0 = time.monotonic()
    os.write(fd, b"\x1b[A" if i % 2 == 0 else b"\x1b[B")
    _, last = drain(0.03)
    times.append((last - k0) * 1000)
# The checks are done once the CPU use ends: look at the process's CPU time.
def cpu():
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])
checks = 0.0
while True:
    a = cpu(); time.sleep(0.2); b = cpu()
    if b == a:
        checks = time.monotonic() - 0.2 - t2
        break
    if time.monotonic() - t2 > 120:
        break
os.write(fd, b"q"); drain(0.2)
os.write(fd, b"Y"); drain(0.2)
os.write(fd, b"\r"); drain(0.3)
try:
    os.waitpid(pid, 0)
except ChildProcessError:
    pass
print("%.1f %.2f %.2f %.0f %.1f %.1f %.1f" % ((first + board + entry) * 1000, statistics.median(times), max(times),
                                             checks * 1000, first * 1000, board * 1000, entry * 1000))
PYEOF
}

ours=() theirs=()
for round in 1 2 3; do
    ours+=("$(drive "$sortdesk" 1)")
    theirs+=("$(drive "$reference" "")")
done
column() { local k=$1; shift; for row in "$@"; do set -- $row; echo "${!k}"; done; }
mine() { bench_median $(column "$1" "${ours[@]}"); }
ref() { bench_median $(column "$1" "${theirs[@]}"); }
awk -v f="$(mine 1)" -v rf="$(ref 1)" -v a="$(mine 2)" -v ra="$(ref 2)" -v m="$(mine 3)" -v rm="$(ref 3)" \
    -v k="$(mine 4)" -v fs="$(mine 5)" -v rfs="$(ref 5)" -v b="$(mine 6)" -v rb="$(ref 6)" -v e="$(mine 7)" -v re="$(ref 7)" 'BEGIN {
    printf "SORTDESK, 100 uploads of 10 MB, a board of 100,000 files (medians of 3 runs; this build / reference / ratio):\n"
    printf "  first screen, start to the first entry: %.1f ms / %.1f ms / %.2f (start to the first prompt %.1f / %.1f, the board read %.1f / %.1f, the first entry %.1f / %.1f)\n", f, rf, f / rf, fs, rfs, b, rb, e, re
    printf "  arrow key to the end of its redraw while the checks run: median %.2f ms / %.2f ms / %.2f, worst %.2f ms / %.2f ms (target under 5 ms)\n", a, ra, a / ra, m, rm
    printf "  the checks of all 100 uploads, from the first entry: %.0f ms\n", k
}'
exit 0
