#!/usr/bin/env bash
# SORTDESK: the whole process on a listing of 1,000 entries, keys piped in, each entry
# assigned DIR 1 and target 1:
#   - on one drive (every file renamed), target: under 1 s;
#   - across drives (every file copied and deleted), against cp plus rm of the same files;
# and in a terminal (a pty) on the same listing: the time from an arrow key to the end of
# its redraw and the bytes sent for the change of row 6.
# Best of three runs each; figures only, never a pass or fail.
set -u
bin=${1:-build/bin}
sortdesk="$bin/SORTDESK"
[ -x "$sortdesk" ] || { echo "sortdesk_move.sh: $sortdesk not built"; exit 0; }
sortdesk=$(cd "$(dirname "$sortdesk")" && pwd)/SORTDESK

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-sortdesk-move-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
entries=1000

# The master BBS: node C:\BBS\NODE, uploads in C:\BBS\UP\, targets C:\FILES\ and D:\FILES\.
make_master() {
    local m=$scratch/master
    mkdir -p "$m/c/BBS/NODE" "$m/c/BBS/UP" "$m/c/FILES" "$m/d/FILES"
    printf 'Bench BBS\r\nNode 1\r\nC:\\BBS\r\n' > "$m/c/BBS/NODE/srconfig"
    printf '2\r\n"SAME.CTL","x"\r\n"CROSS.CTL","y"\r\n' > "$m/c/BBS/NODE/dirmast"
    # Two download areas, so that the arrow keys change row 6.
    printf '2\r\n"Files",1,"C:\\FILES\\",0\r\n"More files",2,"C:\\FILES\\",0\r\n0\r\n"C:\\BBS\\UP\\",0\r\n"C:\\BBS\\DIR"\r\n' > "$m/c/BBS/NODE/SAME.CTL"
    printf '1\r\n"Files",1,"D:\\FILES\\",0\r\n0\r\n"C:\\BBS\\UP\\",0\r\n"C:\\BBS\\DIR"\r\n' > "$m/c/BBS/NODE/CROSS.CTL"
    head -c 20000 /dev/urandom > "$scratch/upload.bin"
    awk -v n="$entries" 'BEGIN {
        for (i = 1; i <= n; i++) {
            name = sprintf("F%07d.ZIP", i)
            printf "%-12s%9d  12-21-26  Bench upload number %d\r\n", name, 20000, i
            printf "%31s| second line of upload %d\r\n", "", i
        }
    }' > "$m/c/BBS/UPLOADS"
    for i in $(seq 1 "$entries"); do cp "$scratch/upload.bin" "$m/c/BBS/UP/$(printf 'F%07d.ZIP' "$i")"; done
}
make_master

keys=$scratch/keys
{
    printf '\r\r'
    for i in $(seq 1 "$entries"); do printf '\033\033[D1\r\r'; done
    printf '\r\r'
} > "$keys"
cross_keys=$scratch/cross_keys
{
    printf '\r\r\033[C'   # the second control directory: the target on drive D
    for i in $(seq 1 "$entries"); do printf '\033\033[D1\r\r'; done
    printf '\r\r'
} > "$cross_keys"

now() { date +%s.%N; }
shorter() { awk -v a="$1" -v b="$2" -v best="$3" 'BEGIN { d = b - a; print (d < best) ? d : best }'; }

run_sortdesk() {   # $1 key file; $2 directory that must hold every file afterwards
    rm -rf "$scratch/work" && cp -r "$scratch/master" "$scratch/work"
    local t0 t1 moved
    t0=$(now)
    (cd "$scratch/work/c" && DOS_DRIVES="C=$scratch/work/c;D=$scratch/work/d" "$sortdesk" 'C:\BBS\NODE' \
        < "$1" > /dev/null 2>&1)
    t1=$(now)
    moved=$(ls "$scratch/work/$2" | wc -l)
    [ "$moved" -eq "$entries" ] || echo "sortdesk_move.sh: only $moved of $entries files in $2" >&2
    echo "$t0 $t1"
}

best_same=999999 best_cross=999999 best_cp=999999
for round in 1 2 3; do
    read -r t0 t1 < <(run_sortdesk "$keys" c/FILES)
    best_same=$(shorter "$t0" "$t1" "$best_same")
    read -r t0 t1 < <(run_sortdesk "$cross_keys" d/FILES)
    best_cross=$(shorter "$t0" "$t1" "$best_cross")
    rm -rf "$scratch/work" && cp -r "$scratch/master" "$scratch/work"
    t0=$(now)
    cp -p "$scratch/work/c/BBS/UP/"* "$scratch/work/d/FILES/" && rm -f "$scratch/work/c/BBS/UP/"*
    t1=$(now)
    best_cp=$(shorter "$t0" "$t1" "$best_cp")
done
awk -v s="$best_same" -v x="$best_cross" -v c="$best_cp" -v n="$entries" 'BEGIN {
    printf "SORTDESK, %d entries on one drive (renames), whole process: %.3f s (target under 1 s)\n", n, s
    printf "SORTDESK, %d entries across drives (20 KB copies), whole process: %.3f s; cp -p plus rm: %.3f s; ratio %.2f (target 1.3)\n", n, x, c, x / c
}'

# The redraw figures need a pty: python3's pty module drives SORTDESK like a terminal.
command -v python3 >/dev/null || { echo "sortdesk_move.sh: python3 missing, no redraw figures"; exit 0; }
rm -rf "$scratch/work" && cp -r "$scratch/master" "$scratch/work"
SORTDESK="$sortdesk" WORK="$scratch/work" python3 - <<'EOF'
import os, pty, select, time, statistics
work = os.environ["WORK"]
env = dict(os.environ, DOS_DRIVES="C=%s/c;D=%s/d" % (work, work), TERM="xterm-256color",
           LINES="25", COLUMNS="80")
pid, fd = pty.fork()
if pid == 0:
    os.chdir(work + "/c")
    os.execve(env["SORTDESK"], [env["SORTDESK"], "C:\\BBS\\NODE"], env)

import fcntl, struct, termios
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

def drain(quiet=0.15, limit=5.0):
    """Reads until the program has been quiet for `quiet` seconds; returns bytes and the time of the last byte."""
    data, last, start = b"", time.monotonic(), time.monotonic()
    while time.monotonic() - start < limit:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
        last = time.monotonic()
    return data, last

drain(0.5)
os.write(fd, b"\r"); drain(0.3)
os.write(fd, b"\r"); drain(0.3)
times, sizes = [], []
for i in range(20):
    t0 = time.monotonic()
    os.write(fd, b"\x1b[A" if i % 2 == 0 else b"\x1b[B")
    data, last = drain(0.1)
    times.append((last - t0) * 1000)
    sizes.append(len(data))
os.write(fd, b"q"); drain(0.2)
os.write(fd, b"Y"); drain(0.2)
os.write(fd, b"\r"); drain(0.3)
try:
    os.waitpid(pid, 0)
except ChildProcessError:
    pass
print("SORTDESK, 1,000-entry listing, arrow key to the end of its redraw: median %.2f ms, max %.2f ms (target under 5 ms)"
      % (statistics.median(times), max(times)))
print("SORTDESK, bytes sent for the change of row 6: median %d, max %d (target at most 300)"
      % (statistics.median(sizes), max(sizes)))
EOF
