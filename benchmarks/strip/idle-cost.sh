#!/usr/bin/env bash
# Idle cost and first window of the strip on a real X desktop, side by side with polybar and a bare Qt
# window in the same run.
#
#   benchmarks/strip/idle-cost.sh [program] [seconds]
#
# Starts a private Xvfb with openbox and a compositing manager, then polybar with four modules along
# the bottom edge and a bare Qt window of the strip's size (benchmarks/strip/BareQtWindow.cpp, found
# next to the program's build or given as $BARE_QT_WINDOW), which stay up for the whole run. Then, for
# each configuration, the program (default: the release build, build/release/bin/tessarine) starts in
# a throw-away home:
#   empty strip      no widget on the strip
#   default strip    the 7 widgets of a new user
#   15 widgets       the default 7 and 8 more
#   9 busy windows   the default 7, with nine other windows open, one of them active and moved and
#                    retitled every second
# For each it prints, for the program, polybar and the bare window measured over the same period
# (default 30 s, after 5 s of start-up): CPU time as a percentage of one core and wake-ups per second
# (context switches of all threads), and the time from start to the first window mapped.
# Needs Xvfb, openbox, xcompmgr, xmessage, xdotool and polybar (without polybar its columns stay "-").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/release/bin/tessarine}"
seconds="${2:-30}"
[[ -x "$program" ]] || { echo "idle-cost: no program at $program (scripts/run builds the release)" >&2; exit 1; }
bare="${BARE_QT_WINDOW:-}"
if [[ -z "$bare" ]]; then
  for candidate in "$(dirname "$program")/../benchmarks/strip/tessarine_bare_qt_window" \
                   "$root"/build/*/benchmarks/strip/tessarine_bare_qt_window; do
    [[ -x "$candidate" ]] && { bare="$candidate"; break; }
  done
fi
[[ -x "$bare" ]] || { echo "idle-cost: no bare Qt window (build the target tessarine_bare_qt_window)" >&2; exit 1; }

source "$root/scripts/lib/workdir.sh"
use_workdir idle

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

now_ms() { date +%s%3N; }
# Starts a command in the background and prints its pid and the seconds until it mapped a window.
started_pid=""
first_window=""
start_timed() {
  local log="$1" t0 t1
  shift
  t0="$(now_ms)"
  "$@" >"$log" 2>&1 &
  started_pid=$!
  pids+=($started_pid)
  first_window="-"
  for _ in $(seq 1 1500); do
    if xdotool search --onlyvisible --pid "$started_pid" >/dev/null 2>&1; then
      t1="$(now_ms)"
      first_window="$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", (b - a) / 1000}')"
      return 0
    fi
    kill -0 "$started_pid" 2>/dev/null || { echo "idle-cost: $1 stopped" >&2; cat "$log" >&2; return 1; }
    sleep 0.01
  done
}

polybar_pid=""
polybar_first="-"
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
  start_timed "$workdir/polybar.log" polybar --config="$workdir/polybar.ini" bench
  polybar_pid="$started_pid"
  polybar_first="$first_window"
fi
start_timed "$workdir/bare.log" "$bare"
bare_pid="$started_pid"
bare_first="$first_window"

ticks="$(getconf CLK_TCK)"
# utime+stime in clock ticks, then each thread's voluntary plus involuntary context switches as
# tid:count, so threads that start or end during the period are counted from their own start.
sample() {
  local pid="$1" cpu line="" f tid n
  cpu="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
  for f in /proc/"$pid"/task/*/status; do
    tid="${f#/proc/"$pid"/task/}"; tid="${tid%/status}"
    n="$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$f" 2>/dev/null || echo 0)"
    line+=" $tid:$n"
  done
  echo "$cpu$line"
}
rate() {
  awk -v a="$1" -v b="$2" -v t="$ticks" -v s="$seconds" 'BEGIN {
    na = split(a, x, " "); nb = split(b, y, " ");
    for (i = 2; i <= na; i++) { split(x[i], p, ":"); before[p[1]] = p[2] }
    switches = 0
    for (i = 2; i <= nb; i++) { split(y[i], p, ":"); switches += p[2] - ((p[1] in before) ? before[p[1]] : 0) }
    printf "%5.2f %% %7.1f/s", 100 * (y[1] - x[1]) / t / s, switches / s }'
}

preferences() {
  local ids="" id groups
  for id in "$@"; do ids+="\"$id\","; done
  groups='[{"id":"fg-work","name":"Work","widgetIds":['"${ids%,}"']},{"id":"fg-focus","name":"Focus","widgetIds":[]},{"id":"fg-dev","name":"Dev","widgetIds":[]},{"id":"fg-personal","name":"Personal","widgetIds":[]},{"id":"fg-play","name":"Play","widgetIds":[]}]'
  rm -rf "$HOME" && mkdir -p "$XDG_CONFIG_HOME/vantorel.Tessarine" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  cat >"$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json" <<JSON
{"format":"vantorel.Tessarine.preferences","version":1,"values":{
 "focusGroups":{"data":"$(printf '%s' "$groups" | base64 -w0)"},
 "focusGroup.activeId":{"string":"fg-work"}}}
JSON
  chmod 600 "$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json"
}

default_ids=(pomodoro timer calendar weather clipboard git systemmonitor)
more_ids=(music websearch stocks quicknote todos drives quicksettings emoji)

printf 'Idle over %s s after 5 s of start-up; CPU %% of one core, wake-ups per second, first window in s\n' "$seconds"
printf '%-16s | %-31s | %-31s | %-31s\n' "" "tessarine" "polybar (4 modules)" "bare Qt window"
measure() {
  local label="$1" first="$2" pid="$3" a b c d e f ours theirs="-" yard
  sleep 5
  a="$(sample "$pid")"; e="$(sample "$bare_pid")"
  [[ -n "$polybar_pid" ]] && c="$(sample "$polybar_pid")"
  sleep "$seconds"
  b="$(sample "$pid")"; f="$(sample "$bare_pid")"
  [[ -n "$polybar_pid" ]] && d="$(sample "$polybar_pid")"
  ours="$(rate "$a" "$b")"
  [[ -n "$polybar_pid" ]] && theirs="$(rate "$c" "$d")"
  yard="$(rate "$e" "$f")"
  printf '%-16s | %s %6ss | %s %6ss | %s %6ss\n' "$label" "$ours" "$first" "$theirs" "$polybar_first" "$yard" "$bare_first"
}

run_configuration() {
  local label="$1"
  shift
  preferences "$@"
  start_timed "$workdir/program.log" "$program" || exit 1
  local pid="$started_pid" first="$first_window"
  measure "$label" "$first" "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

run_configuration "empty strip"
run_configuration "default 7" "${default_ids[@]}"
run_configuration "15 widgets" "${default_ids[@]}" "${more_ids[@]}"

# Nine other windows; the last one is active and is moved and retitled every second, as a terminal
# that shows the running command does.
windows=()
for i in $(seq 1 9); do
  xmessage -geometry "300x80+$((60 * i))+$((40 + 60 * i))" -title "window $i" "window $i" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    # xmessage sets no _NET_WM_PID: found by its title.
    w="$(xdotool search --onlyvisible --name "^window $i\$" 2>/dev/null | head -1 || true)"
    [[ -n "$w" ]] && break
    sleep 0.02
  done
  windows+=("$w")
done
busy="${windows[8]}"
(
  step=0
  while sleep 1; do
    step=$((step + 1))
    xdotool windowmove "$busy" $((100 + 40 * (step % 10))) 300 set_window --name "busy window $step" "$busy" >/dev/null 2>&1 || true
  done
) &
pids+=($!)
xdotool windowactivate "$busy" >/dev/null 2>&1 || true
run_configuration "9 busy windows" "${default_ids[@]}"
