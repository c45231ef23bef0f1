#!/bin/sh
# Processor share of the editor's window while it sits idle, one line per
# state: the main screen, the edit room and a dialog (its cursor blinks).
# Runs build/glyphed under Xvfb, makes a small set and types its way to each
# state with xdotool, lets it settle, then reads the process's user and
# system ticks from /proc over SECONDS (default 10) each.
#   tools/idle_cpu.sh [GLYPHED] [SECONDS]
set -e
glyphed=${1:-build/glyphed}
seconds=${2:-10}
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "needs $tool"; exit 2; }
done
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
display=:$(head -n1 "$fifo"); rm -f "$fifo"
export DISPLAY=$display SDL_AUDIODRIVER=dummy
app=
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
# The server may still be starting when it has named its display.
for i in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
"$glyphed" >/dev/null 2>&1 &
app=$!
wid=
for i in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name glyphed 2>/dev/null | head -n1) && [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$wid"
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
# The X server's share too: what the window sends it, it has to copy.
measure() {
    sleep 2
    a0=$(ticks $app) x0=$(ticks $xvfb)
    sleep "$seconds"
    a1=$(ticks $app) x1=$(ticks $xvfb)
    awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$seconds" -v what="$1" \
        'BEGIN { printf "idle CPU %-12s %5.2f%% of one core over %d s (X server %.2f%%)\n",
                 what, 100 * a / (hz * s), s, 100 * x / (hz * s) }'
}
# A set of ten 16 x 16 glyphs, so the edit room has one to open.
xdotool key --delay 40 alt+n 1 6 Return 1 6 Return 1 0 Return
measure "main screen"
xdotool key --delay 40 Return
measure "edit room"
xdotool key --delay 40 Escape alt+s
measure "dialog"
xdotool key --delay 40 Escape alt+x
