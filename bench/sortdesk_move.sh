#!/usr/bin/env bash
# SORTDESK: the whole process on listings of 1,000 and 10,000 entries, keys piped in,
# each entry assigned DIR 1 and target 1 (20 KB files), medians of several runs:
#   - on one drive (every file renamed), against one `mv -t` into the target plus one
#     append of each entry's block to the DIRxx file (bench/reference/append_blocks.c);
#   - across drives (every file copied and deleted), against `cp -p`, `sync` of the
#     copies and `rm` of the same files, twice: drive D a tmpfs of its own (flushes cost
#     nothing there) and drive D a loop-mounted ext4 of its own (a real file system's
#     flushes), both made for the run when running as root and removed afterwards;
#     otherwise both drives share one file system, and the output says so;
# the same again for the move phase alone (from the key that accepts the last entry to the
# prompt after the moves, timed from outside by bench/sortdesk_phase.py), against the same
# references;
# and in a terminal (a pty) on the 1,000-entry listing: the time from an arrow key to the
# end of its redraw and the bytes sent for the change of row 6. Figures only.
#   bash bench/sortdesk_move.sh BIN_FOLDER [ENTRIES ...]   (default: 1000 10000)
set -u
bin=${1:-build/bin}
shift
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(1000 10000)
sortdesk="$bin/SORTDESK"
[ -x "$sortdesk" ] || { echo "sortdesk_move.sh: $sortdesk not built"; exit 0; }
sortdesk=$(cd "$(dirname "$sortdesk")" && pwd)/SORTDESK
source "$(dirname "$0")/bench_lib.bash"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-sortdesk-move-XXXXXX")
trap 'bench_second_drive_end; rm -rf "$scratch"' EXIT
# Drive D: $scratch/tmpfs or $scratch/ext4, as DOS_DRIVES names it for each run.
bench_second_drive "$scratch/tmpfs" 1200m tmpfs
echo "sortdesk_move.sh: $bench_drives_note"
bench_second_drive "$scratch/ext4" 1200m ext4
echo "sortdesk_move.sh: $bench_drives_note"
kinds=(tmpfs ext4)
# The appends of the reference on one drive: one write of each entry's block, else (no C
# compiler) one append of the whole listing.
if bench_reference append_blocks "$scratch"; then
    appends="'$scratch/append_blocks' '$scratch/c/BBS/UPLOADS' '$scratch/c/BBS/DIR1'"
    appends_name="mv -t plus one append per entry"
else
    appends="cat '$scratch/c/BBS/UPLOADS' >> '$scratch/c/BBS/DIR1'"
    appends_name="mv -t plus one append of the listing"
fi

# The master BBS: node C:\BBS\NODE, uploads in C:\BBS\UP\, targets C:\FILES\ and D:\FILES\.
make_master() {   # $1 entries
    local m=$scratch/master
    rm -rf "$m"
    mkdir -p "$m/BBS/NODE" "$m/BBS/UP" "$m/FILES"
    printf 'Bench BBS\r\nNode 1\r\nC:\\BBS\r\n' > "$m/BBS/NODE/srconfig"
    printf '2\r\n"SAME.CTL","x"\r\n"CROSS.CTL","y"\r\n' > "$m/BBS/NODE/dirmast"
    # Two download areas, so that the arrow keys change row 6.
    printf '2\r\n"Files",1,"C:\\FILES\\",0\r\n"More files",2,"C:\\FILES\\",0\r\n0\r\n"C:\\BBS\\UP\\",0\r\n"C:\\BBS\\DIR"\r\n' > "$m/BBS/NODE/SAME.CTL"
    printf '1\r\n"Files",1,"D:\\FILES\\",0\r\n0\r\n"C:\\BBS\\UP\\",0\r\n"C:\\BBS\\DIR"\r\n' > "$m/BBS/NODE/CROSS.CTL"
    head -c 20000 /dev/urandom > "$scratch/upload.bin"
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) {
            name = sprintf("F%07d.ZIP", i)
            printf "%-12s%9d  12-21-26  Bench upload number %d\r\n", name, 20000, i
            printf "%31s| second line of upload %d\r\n", "", i
        }
    }' > "$m/BBS/UPLOADS"
    for i in $(seq 1 "$1"); do cp "$scratch/upload.bin" "$m/BBS/UP/$(printf 'F%07d.ZIP' "$i")"; done
    {
        printf '\r\r'
        for i in $(seq 1 "$1"); do printf '\033\033[D1\r\r'; done
        printf '\r\r'
    } > "$scratch/keys"
    {
        printf '\r\r\033[C'   # the second control directory: the target on drive D
        for i in $(seq 1 "$1"); do printf '\033\033[D1\r\r'; done
        printf '\r\r'
    } > "$scratch/cross_keys"
}

# A fresh copy of the master BBS; drive D's FILES emptied (on disk, so that the flushes
# of one run do not take another's writes with them).
fresh_work() {   # $1 drive D folder
    rm -rf "$scratch/c" && cp -r "$scratch/master" "$scratch/c"
    rm -rf "$1/FILES" && mkdir -p "$1/FILES"
    sync
}

run_sortdesk() {   # $1 drive D folder, $2 key file
    (cd "$scratch/c" && DOS_DRIVES="C=$scratch/c;D=$1" "$sortdesk" 'C:\BBS\NODE' \
        < "$2" > /dev/null 2>&1)
}

# The move phase alone (bench/sortdesk_phase.py): its seconds appended to the array named $1.
time_move_phase() {   # $1 array, $2 drive D folder, $3 key file
    local t
    t=$(cd "$scratch/c" && DOS_DRIVES="C=$scratch/c;D=$2" python3 "$bench_dir/sortdesk_phase.py" \
        "$3" "$scratch/c" "$sortdesk" 'C:\BBS\NODE') || return
    eval "$1+=($t)"
}

moved_check() {   # $1 folder, $2 entries
    local moved
    moved=$(ls "$1" | wc -l)
    [ "$moved" -eq "$2" ] || echo "sortdesk_move.sh: only $moved of $2 files in $1" >&2
}

for entries in "${sizes[@]}"; do
    make_master "$entries"
    rounds=$([ "$entries" -gt 1000 ] && echo 5 || echo 7)
    same=() mv_ref=() same_phase=()
    for kind in "${kinds[@]}"; do eval "cross_$kind=() cp_ref_$kind=() cross_phase_$kind=()"; done
    for round in $(seq 1 "$rounds"); do
        fresh_work "$scratch/tmpfs"
        bench_time same run_sortdesk "$scratch/tmpfs" "$scratch/keys"
        moved_check "$scratch/c/FILES" "$entries"
        fresh_work "$scratch/tmpfs"
        time_move_phase same_phase "$scratch/tmpfs" "$scratch/keys"
        moved_check "$scratch/c/FILES" "$entries"
        fresh_work "$scratch/tmpfs"
        bench_time mv_ref sh -c "mv -t '$scratch/c/FILES' '$scratch/c/BBS/UP/'* && $appends"
        for kind in "${kinds[@]}"; do
            d=$scratch/$kind
            fresh_work "$d"
            bench_time "cross_$kind" run_sortdesk "$d" "$scratch/cross_keys"
            moved_check "$d/FILES" "$entries"
            fresh_work "$d"
            time_move_phase "cross_phase_$kind" "$d" "$scratch/cross_keys"
            moved_check "$d/FILES" "$entries"
            fresh_work "$d"
            bench_time "cp_ref_$kind" sh -c "cp -p '$scratch/c/BBS/UP/'* '$d/FILES/' && sync '$d/FILES/'* && rm -f '$scratch/c/BBS/UP/'*"
        done
    done
    bench_row "SORTDESK, $entries entries on one drive (renames), whole process (median of $rounds)" \
        "$(bench_median "${same[@]}")" "$appends_name" "$(bench_median "${mv_ref[@]}")" "1.5"
    if [ "${#same_phase[@]}" -gt 0 ]; then
        bench_row "SORTDESK move phase alone, $entries entries on one drive (median of $rounds)" \
            "$(bench_median "${same_phase[@]}")" "$appends_name" "$(bench_median "${mv_ref[@]}")" "1.3"
    else
        echo "sortdesk_move.sh: python3 missing, no move-phase figures"
    fi
    for kind in "${kinds[@]}"; do
        eval "cross=(\"\${cross_$kind[@]}\") cp_ref=(\"\${cp_ref_$kind[@]}\") cross_phase=(\"\${cross_phase_$kind[@]}\")"
        bench_row "SORTDESK, $entries entries across drives (20 KB copies, D $kind), whole process (median of $rounds)" \
            "$(bench_median "${cross[@]}")" "cp -p + sync + rm" "$(bench_median "${cp_ref[@]}")" "1.3"
        if [ "${#cross_phase[@]}" -gt 0 ]; then
            bench_row "SORTDESK move phase alone, $entries entries across drives (D $kind) (median of $rounds)" \
                "$(bench_median "${cross_phase[@]}")" "cp -p + sync + rm" "$(bench_median "${cp_ref[@]}")" "1.3"
        fi
    done
done

make_master 1000
rm -rf "$scratch/work" && mkdir -p "$scratch/work" && cp -r "$scratch/master" "$scratch/work/c" && mkdir -p "$scratch/work/d/FILES"
# The redraw figures need a pty: python3's pty module drives SORTDESK like a terminal.
command -v python3 >/dev/null || { echo "sortdesk_move.sh: python3 missing, no redraw figures"; exit 0; }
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
