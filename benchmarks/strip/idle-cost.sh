#!/usr/bin/env bash
# Idle cost of the strip on a real X desktop, side by side with polybar in the same run.
#
#   benchmarks/strip/idle-cost.sh [program] [seconds]
#
# Starts a private Xvfb with openbox and a compositing manager, the program (default: the release
# build, build/release/bin/tessarine) with its default strip in a throw-away home, and polybar with
# four modules along the bottom edge. It measures both for the given time (default 30 s) with nothing
# happening, then opens nine other windows and measures again. For each it prints CPU time as a
# percentage of one core and wake-ups per second (context switches of all its threads).
# Needs Xvfb, openbox, xcompmgr, xmessage and polybar (polybar is optional: its columns stay empty).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/release/bin/tessarine}"
seconds="${2:-30}"
[[ -x "$program" ]] || { echo "idle-cost: no program at $program (scripts/run builds the release)" >&2; exit 1; }

workdir="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-idle.XXXXXX")"
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkfifo "$workdir/displayfd"
Xvfb -displayfd 9 -screen 0 1512x982x24 -nolisten tcp 9>"$workdir/displayfd" >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
number=""
read -r -t 15 number <"$workdir/displayfd" || { echo "idle-cost: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

export HOME="$workdir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
pids+=($!)

"$program" >"$workdir/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

polybar_pid=""
if command -v polybar >/dev/null; then
  cat >"$workdir/polybar.ini" <<'INI'
[bar/bench]
bottom = true
height = 24
modules-left = xworkspaces xwindow
modules-right = memory date
font-0 = DejaVu Sans:size=10

[module/xworkspaces]
type = internal/xworkspaces

[module/xwindow]
type = internal/xwindow

[module/memory]
type = internal/memory
interval = 2

[module/date]
type = internal/date
interval = 1
date = %H:%M:%S
INI
  polybar --config="$workdir/polybar.ini" bench >"$workdir/polybar.log" 2>&1 &
  polybar_pid=$!
  pids+=($polybar_pid)
fi

real_pid="$program_pid"
for _ in $(seq 1 200); do
  xdotool search --pid "$real_pid" >/dev/null 2>&1 && break
  kill -0 "$real_pid" 2>/dev/null || { echo "idle-cost: the program stopped" >&2; cat "$workdir/program.log" >&2; exit 1; }
  sleep 0.1
done
sleep 5 # start-up work done

ticks="$(getconf CLK_TCK)"
# utime+stime in clock ticks, and voluntary plus involuntary context switches over all threads.
sample() {
  local pid="$1" cpu switches=0 f
  cpu="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
  for f in /proc/"$pid"/task/*/status; do
    switches=$((switches + $(awk '/ctxt_switches/ {s += $2} END {print s}' "$f" 2>/dev/null || echo 0)))
  done
  echo "$cpu $switches"
}

measure() {
  local label="$1" a b c d
  a="$(sample "$real_pid")"
  [[ -n "$polybar_pid" ]] && c="$(sample "$polybar_pid")"
  sleep "$seconds"
  b="$(sample "$real_pid")"
  [[ -n "$polybar_pid" ]] && d="$(sample "$polybar_pid")"
  local ours theirs="-"
  ours="$(awk -v a="$a" -v b="$b" -v t="$ticks" -v s="$seconds" 'BEGIN {
    split(a, x, " "); split(b, y, " ");
    printf "%6.2f %% %8.1f/s", 100 * (y[1] - x[1]) / t / s, (y[2] - x[2]) / s }')"
  if [[ -n "$polybar_pid" ]]; then
    theirs="$(awk -v a="$c" -v b="$d" -v t="$ticks" -v s="$seconds" 'BEGIN {
      split(a, x, " "); split(b, y, " ");
      printf "%6.2f %% %8.1f/s", 100 * (y[1] - x[1]) / t / s, (y[2] - x[2]) / s }')"
  fi
  printf '%-22s %-22s %s\n' "$label" "$ours" "$theirs"
}

printf 'Idle over %s s; CPU %% of one core, wake-ups per second\n' "$seconds"
printf '%-22s %-22s %s\n' "" "tessarine" "polybar (4 modules)"
measure "default strip"
for i in $(seq 1 9); do
  xmessage -geometry "300x80+$((60 * i))+$((40 + 60 * i))" "window $i" >/dev/null 2>&1 &
  pids+=($!)
done
sleep 2
measure "with 9 other windows"
