#!/usr/bin/env bash
# The program's CPU time over 60 s with the system monitor on the strip (sampling every 2 s) and its
# popover open (sampling every 2 s on its own timer), in a private X server.
#
#   benchmarks/market/cpu-with-popover.sh [path/to/tessarine] [seconds]
#
# Prints the CPU seconds the program used and that as a share of one core. Everything it starts is
# stopped on exit.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/release/bin/tessarine}"
seconds="${2:-60}"
[[ -x "$program" ]] || { echo "cpu-with-popover: no program at $program (build it first)" >&2; exit 2; }

source "$root/scripts/lib/workdir.sh"
use_workdir cpu
work="$workdir"

mkfifo "$work/fd"
Xvfb -displayfd 9 -screen 0 1512x982x24 -nolisten tcp 9>"$work/fd" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 15 number <"$work/fd"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/vantorel.Tessarine" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
groups='[{"id":"fg","name":"Monitor","widgetIds":["systemmonitor"]}]'
cat >"$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json" <<JSON
{"format":"vantorel.Tessarine.preferences","version":1,"values":{
 "focusGroups":{"data":"$(printf '%s' "$groups" | base64 -w0)"},"focusGroup.activeId":{"string":"fg"}}}
JSON
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

"$program" >"$work/tessarine.log" 2>&1 &
pid=$!
pids+=("$pid")
for _ in $(seq 1 200); do
  xdotool search --onlyvisible --name "Tessarine strip" >/dev/null 2>&1 && break
  sleep 0.05
done
sleep 1
strip=$(xdotool search --onlyvisible --name "Tessarine strip" | head -1)
eval "$(xdotool getwindowgeometry --shell "$strip")"
# The only item sits in the middle of the strip: click it to open the popover.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
used=$(awk -v a="$after" -v b="$before" -v hz="$hz" 'BEGIN { printf "%.2f", (a - b) / hz }')
share=$(awk -v u="$used" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * u / s }')
echo "tessarine used ${used} s of CPU in ${seconds} s (${share} % of one core) with the popover open"
