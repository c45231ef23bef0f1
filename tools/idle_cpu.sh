#!/bin/sh
# Processor share of the editor's window while it sits idle on the main
# screen: runs build/glyphed under Xvfb, lets it settle, then reads its
# user and system ticks from /proc over SECONDS (default 10).
#   tools/idle_cpu.sh [GLYPHED] [SECONDS]
set -e
glyphed=${1:-build/glyphed}
seconds=${2:-10}
command -v Xvfb >/dev/null || { echo "needs Xvfb"; exit 2; }
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
display=:$(head -n1 "$fifo"); rm -f "$fifo"
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
DISPLAY=$display SDL_AUDIODRIVER=dummy "$glyphed" >/dev/null 2>&1 &
app=$!
sleep 2
ticks() { awk '{ print $14 + $15 }' /proc/"$app"/stat; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "idle CPU share of the window: %.2f%% of one core over %d s\n", 100 * d / (hz * s), s }'
