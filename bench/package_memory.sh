#!/usr/bin/env bash
# Peak memory (maximum resident set, from /usr/bin/time -v) and processor time of every
# program on its large input, and the processor time SORTDESK takes while it waits for a
# key in a terminal. Figures only, never a pass or fail.
#   bench/package_memory.sh BIN_FOLDER
set -u
bin=${1:-build/bin}
bin=$(cd "$bin" 2>/dev/null && pwd || echo "$bin")
[ -x /usr/bin/time ] || { echo "package_memory.sh: /usr/bin/time missing (Debian package time)"; exit 0; }
for p in SORTDESK XFERTRIM RECFORGE QUILLPAD move ARCNOTES pkzip; do
    [ -x "$bin/$p" ] || { echo "package_memory.sh: $bin/$p not built"; exit 0; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-memory-XXXXXX")
socket="marshlight-bench-memory-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT

# One line of figures: name, peak resident KB, user and system seconds of `cmd...` run
# in folder $2 with input $3.
measure() {
    local name=$1 dir=$2 input=$3
    shift 3
    (cd "$dir" && /usr/bin/time -f '%M %U %S %e' -o "$scratch/time" "$@" < "$input" > /dev/null 2>&1)
    read -r kb user sys wall < "$scratch/time"
    awk -v n="$name" -v kb="$kb" -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {
        printf "%-52s peak %6.1f MB   cpu %5.2f s   wall %5.2f s\n", n, kb / 1024, u + s, w }'
}

# SORTDESK: a 10,000-entry, 30,000-line listing loaded and 1,000 entries moved (renames).
mk_bbs() {   # $1 root, $2 entries, $3 lines per entry
    mkdir -p "$1/c/BBS/NODE" "$1/c/BBS/UP" "$1/c/FILES" "$1/d"
    printf 'Marshlight BBS\r\nNode 1\r\nC:\\BBS\r\n' > "$1/c/BBS/NODE/srconfig"
    printf '1\r\n"ONE.CTL","Main"\r\n' > "$1/c/BBS/NODE/dirmast"
    printf '1\r\n"Files",1,"C:\\FILES\\",0\r\n0\r\n"C:\\BBS\\UP\\",0\r\n"C:\\BBS\\DIR"\r\n' > "$1/c/BBS/NODE/ONE.CTL"
    awk -v n="$2" -v k="$3" 'BEGIN { for (i = 1; i <= n; i++) {
        printf "%-12s%9d  12-21-26  Upload number %d\r\n", sprintf("F%07d.ZIP", i), 2000, i
        for (j = 1; j < k; j++) printf "%31s| line %d of upload %d\r\n", "", j, i } }' > "$1/c/BBS/UPLOADS"
}
mk_bbs "$scratch/load" 10000 3
printf '\r\r' > "$scratch/load.keys"   # input ends at the first entry: the quit path
DOS_DRIVES="C=$scratch/load/c;D=$scratch/load/d" \
    measure "SORTDESK, 30,000-line listing loaded" "$scratch/load/c" "$scratch/load.keys" "$bin/SORTDESK" 'C:\BBS\NODE'

mk_bbs "$scratch/move" 1000 2
head -c 2000 /dev/urandom > "$scratch/upload.bin"
for i in $(seq 1 1000); do cp "$scratch/upload.bin" "$scratch/move/c/BBS/UP/$(printf 'F%07d.ZIP' "$i")"; done
{ printf '\r\r'; for i in $(seq 1 1000); do printf '\033\033[D1\r\r'; done; printf '\r\r'; } > "$scratch/move.keys"
DOS_DRIVES="C=$scratch/move/c;D=$scratch/move/d" \
    measure "SORTDESK, 1,000 entries browsed and moved" "$scratch/move/c" "$scratch/move.keys" "$bin/SORTDESK" 'C:\BBS\NODE'
moved=$(ls "$scratch/move/c/FILES" | wc -l)
[ "$moved" -eq 1000 ] || echo "package_memory.sh: only $moved of 1000 files moved"

# XFERTRIM on 32,767 records.
mkdir -p "$scratch/x"
awk 'BEGIN { for (k = 0; k < 32767; k++) { r = sprintf("%05d%079d %s", k, 0, "0123456789"); printf "%s", substr(r, 1, 84) (k % 3 ? " " : "*") "0123456789" } }' > "$scratch/x/priv.dat"
measure "XFERTRIM, 32,767 records" "$scratch/x" /dev/null "$bin/XFERTRIM"

# RECFORGE on 32,767 lines, then QUILLPAD on the note file it made (ESC at once).
mkdir -p "$scratch/n"
awk 'BEGIN { for (i = 1; i <= 32767; i++) printf "Note line %d: the quick brown fox jumps over the lazy dog\r\n", i }' > "$scratch/n/rawnote"
measure "RECFORGE, 32,767 lines" "$scratch/n" /dev/null "$bin/RECFORGE"
printf '\033' > "$scratch/esc"
measure "QUILLPAD, 32,767-record note file, ESC" "$scratch/n" "$scratch/esc" "$bin/QUILLPAD"

# move: 100 MB across drives.
mkdir -p "$scratch/m/c/WORK" "$scratch/m/d/ARCHIVE"
head -c 100000000 /dev/urandom > "$scratch/m/c/WORK/BIG.DAT"
DOS_DRIVES="C=$scratch/m/c;D=$scratch/m/d" \
    measure "move, 100 MB across drives" "$scratch/m/c/WORK" /dev/null "$bin/move" BIG.DAT 'D:\ARCHIVE'
rm -rf "$scratch/m"

# ARCNOTES with 100 archives (pkzip runs as its child; /usr/bin/time reports the
# largest of the process and its waited-for children).
if command -v zip >/dev/null; then
    mkdir -p "$scratch/a"
    head -c 20000 /dev/urandom > "$scratch/data.bin"
    for i in $(seq -w 1 100); do (cd "$scratch" && zip -q "a/FILE$i.ZIP" data.bin); done
    printf 'Marshlight BBS\r\n' > "$scratch/a/ZIPCMT.TXT"
    COMSPEC=/bin/sh ARCNOTES=ZIPCMT.TXT PATH="$bin:$PATH" \
        measure "ARCNOTES, 100 archives (with its pkzip runs)" "$scratch/a" /dev/null "$bin/ARCNOTES"
fi

# SORTDESK waiting at its first prompt in an 80 x 25 terminal: processor time over 5 s.
if command -v tmux >/dev/null; then
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
        "cd '$scratch/load/c' && DOS_DRIVES='C=$scratch/load/c;D=$scratch/load/d' exec '$bin/SORTDESK' 'C:\\BBS\\NODE'"
    sleep 2
    pid=$(tmux -L "$socket" display -p -t 0 '#{pane_pid}')
    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    if [ -n "$pid" ] && [ -r "/proc/$pid/stat" ]; then
        t0=$(ticks); sleep 5; t1=$(ticks)
        awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
            printf "SORTDESK waiting for a key: %.2f %% of a core over 5 s\n", (b - a) / hz / 5 * 100 }'
    fi
fi
exit 0
