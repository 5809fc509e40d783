#!/usr/bin/env bash
# QUILLPAD in an 80 x 25 tmux terminal: the bytes it sends to the terminal for one
# character typed in overwrite mode and for Down to the next record (averages of ten),
# and the processor time it takes while waiting for a key. Figures only.
set -u
bin=${1:-build/bin}
bin=$(cd "$bin" 2>/dev/null && pwd || echo "$bin")
quillpad="$bin/QUILLPAD"
[ -x "$quillpad" ] || { echo "quillpad.sh: $quillpad not built"; exit 0; }
command -v tmux >/dev/null || { echo "quillpad.sh: tmux not found"; exit 0; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marshlight-bench-quillpad-XXXXXX")
sock="marshlight-bench-quillpad-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
awk 'BEGIN { for (i = 1; i <= 30; i++) {
    line = sprintf("Record %d of the bench: %s", i, substr("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", i, 60))
    printf "%-80s", substr(line, 1, 79) } }' > "$scratch/notefile"
: > "$scratch/out"

t() { tmux -L "$sock" "$@"; }
size() { stat -c %s "$scratch/out"; }
# Waits until the terminal output has been still for 300 ms.
settle() {
    local last now still=0
    last=$(size)
    while [ $still -lt 6 ]; do
        sleep 0.05
        now=$(size)
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
    done
}

t -f /dev/null new-session -d -x 80 -y 25 -s main "cd '$scratch' && TERM=tmux-256color exec '$quillpad'"
t set-option -g status off
t pipe-pane -t main -o "cat >> '$scratch/out'"
sleep 0.5
settle

typed=0
for i in 1 2 3 4 5 6 7 8 9 10; do
    before=$(size); t send-keys -t main -l "q"; settle; typed=$((typed + $(size) - before))
done
down=0
for i in 1 2 3 4 5 6 7 8 9 10; do
    before=$(size); t send-keys -t main Down; settle; down=$((down + $(size) - before))
done

pid=$(t display -p -t main '#{pane_pid}')
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null | head -n 1; }
c0=$(ticks); sleep 5; c1=$(ticks)
[ -n "$c0" ] && [ -n "$c1" ] || { echo "quillpad.sh: QUILLPAD did not start"; exit 0; }
hz=$(getconf CLK_TCK)
t send-keys -t main Escape

awk -v ty="$typed" -v dn="$down" -v c="$((c1 - c0))" -v hz="$hz" 'BEGIN {
    printf "QUILLPAD, one character typed in overwrite mode: %.1f bytes to the terminal (target 48 or less)\n", ty / 10
    printf "QUILLPAD, Down to the next record: %.1f bytes to the terminal (target 110 or less)\n", dn / 10
    printf "QUILLPAD, waiting for a key: %.2f %% of a core over 5 s (target under 1 %%)\n", 100 * c / (hz * 5)
}'
