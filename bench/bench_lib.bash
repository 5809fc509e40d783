# Shared by the benchmark scripts bench/*.sh (sourced; not a benchmark itself): timing
# of whole processes, medians, the references built from bench/reference/*.c, and a
# second real file system for drive D.
# Figures only; nothing here passes or fails.

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

bench_now() { date +%s%N; }

# Runs the command and appends its wall time in seconds to the array named by $1.
bench_time() {
    local into=$1 t0 t1
    shift
    t0=$(bench_now)
    "$@"
    t1=$(bench_now)
    eval "$into+=(\$(awk -v d=$((t1 - t0)) 'BEGIN { printf \"%.6f\", d / 1e9 }'))"
}

# The median of the numbers given.
bench_median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "what: project X s / reference Y s / ratio Z (target T)" from two medians.
bench_row() {   # $1 what, $2 project s, $3 reference name, $4 reference s, $5 target
    awk -v w="$1" -v p="$2" -v n="$3" -v r="$4" -v t="$5" 'BEGIN {
        printf "%s: %.3f s / %s %.3f s / ratio %.2f (target %s)\n", w, p, n, r, p / r, t }'
}

# Builds bench/reference/$1.c into $2 (a folder); false when no C compiler is found.
bench_reference() {
    local cc=${CC:-cc}
    command -v "$cc" >/dev/null || cc=gcc
    "$cc" -O2 -o "$2/$1" "$bench_dir/reference/$1.c"
}

# Makes $1 a file system of its own for drive D, of $2 bytes when running as root: a
# tmpfs, or with $3 "ext4" an ext4 in an image file beside $1, loop-mounted (both removed
# again by bench_second_drive_end); else a plain folder. Sets bench_drives_note, and
# bench_drive_own to 1 when $1 is a file system of its own, else 0. Can be called for
# several folders; bench_second_drive_end removes every one.
bench_second_mounts=()
bench_second_drive() {   # $1 folder, $2 size, $3 tmpfs (default) or ext4
    local kind=${3:-tmpfs}
    mkdir -p "$1"
    bench_drive_own=0
    if [ "$(id -u)" -eq 0 ]; then
        if [ "$kind" = ext4 ]; then
            command -v mkfs.ext4 >/dev/null && truncate -s "$2" "$1.img" && mkfs.ext4 -q -F "$1.img" &&
                mount -o loop "$1.img" "$1" 2>/dev/null && bench_drive_own=1
        else
            mount -t tmpfs -o "size=$2" marshlight-bench "$1" 2>/dev/null && bench_drive_own=1
        fi
    fi
    if [ "$bench_drive_own" = 1 ]; then
        bench_second_mounts+=("$1")
        local what="a tmpfs"
        [ "$kind" = ext4 ] && what="a loop-mounted ext4"
        bench_drives_note="drive D is $what of its own (drive C: $(stat -f -c %T "$(dirname "$1")"))"
    else
        rm -f "$1.img"
        bench_drives_note="both drives share one file system ($(stat -f -c %T "$1")): not root, no second file system could be mounted"
    fi
}
bench_second_drive_end() {
    local folder
    for folder in "${bench_second_mounts[@]}"; do
        umount "$folder" && rm -f "$folder.img"
    done
    bench_second_mounts=()
}
