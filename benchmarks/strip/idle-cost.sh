#!/usr/bin/env bash
# What the strip costs at rest and beside a busy desktop, on a real X desktop, side by side with
# polybar and a bare Qt window measured over the same periods.
#
#   benchmarks/strip/idle-cost.sh [program] [seconds]
#
# Starts a private Xvfb with openbox, a compositing manager and a session bus, then polybar with four
# modules along the bottom edge (the date, CPU, memory and the active window's title, which it follows
# as the strip follows the active window) and a bare Qt window of the strip's size (benchmarks/strip/BareQtWindow.cpp,
# found next to the program's build or given as $BARE_QT_WINDOW), which stay up for the whole run. Then,
# for each row, the program (default: the release build, build/release/bin/tessarine) starts in a
# throw-away home, beside real programs' windows (xterm, which names its process and retitles itself as
# shells do, and mousepad, a GTK 3 editor with a desktop identity):
#   empty strip          no widget on the strip, nothing else running
#   default 7            the 7 widgets of a new user
#   15 widgets           the default 7 and 8 more
#   retitling, empty     no widget; the editor is active and a terminal behind it retitles itself 20
#                        times a second
#   launcher, actions    the two widgets that follow the desktop's programs, each on a two-second
#                        timer: the app launcher (which of its favourites run) and the quick actions
#                        (the program in front); the editor is active
#   typing, default 7    the default 7 (the clipboard among them) while 20 keys a second are typed
#                        into the editor
#   auto-hide, pointer   the default 7 with auto-hide on, the pointer moving all the time (the strip
#                        stays hidden)
#   9 terminals, busy    the default 7 beside nine terminals and the editor; one terminal is active
#                        and is moved and retitled every second
#   busy and pointer     the row above with the pointer moving all the time
#   retitling active     no widget; the terminal that retitles itself 20 times a second is the active
#                        window
#   ctrl+left, 900 KB    the default 7 while Control+Left is pressed twice a second in the editor and
#                        another program (xclip) keeps 900 KB of text on the clipboard
#   clicks, 900 KB held  the default 7 while the left button is clicked twice a second in a terminal
#                        and xclip keeps the 900 KB
#   ctrl+c, 900 KB held  the same with Control-C pressed twice a second in the terminal (which copies
#                        nothing there: it interrupts)
#   gtk editor, 900 KB   the default 7 while the left button is clicked twice a second in the text of
#                        the editor, which copied the 900 KB itself (select all, copy)
#   tk keeps 900 KB      the default 7 while the left button is clicked twice a second in the text of a
#                        Tk program that keeps the 900 KB on the clipboard and is the active window
#   window gliding 50/s  the default 7 while a window in the background (the editor) moves about 50
#                        times a second, a terminal being the active window; "gliding, empty" the same
#                        without widgets
#   dragged, default 7   the default 7 while the active window is moved 60 times a second
#   rest 60s, default    the default 7 at rest, measured over 60 s (or [seconds] when longer), before
#                        any other program's window is up
#   rest 60s, monitor    the system monitor alone, the same way
#   gliding under ptr    the default 7 while the editor in the background glides 50 times a second
#                        under the resting pointer
#   moving self, empty   no widget while the active window (the editor) moves itself 50 times a second,
#                        as a floating player or a window dragged by its own code does; "moving self,
#                        def 7" the same with the default 7
# For each it prints, for the program, polybar and the bare window measured over the same period
# (default 30 s, after 5 s of start-up): CPU time as a percentage of one core and wake-ups per second
# (context switches), both of all threads, the resident and proportional set sizes at the end of the period
# (RSS counts shared libraries whole, PSS in part, as the kernel shares them out) and the time from
# start to the first window mapped. Under each row, the program's threads that woke more than once a
# second, with their wake-ups per second. IDLE_COST_ROWS, a regular expression, runs only the rows
# whose label it matches.
# Each widget's share: at rest, and beside the nine busy terminals, the strip is also run with each of
# the default 7 alone ("+ pomodoro", ...); after those rows one line gives each widget's CPU and
# wake-ups over the empty strip's in the same situation. IDLE_COST_SHARES=0 leaves them out.
# IDLE_COST_BUSY=1 keeps the other cores busy for the whole run, the same for all three programs: one
# plain busy loop on each online CPU outside the script's own affinity (run it pinned, e.g. under
# `taskset -c 0,1`), so every row is measured beside a machine whose other cores never idle. The loops run
# at the lowest priority so that they only take what nothing else on the machine wants.
# Needs Xvfb, openbox, xcompmgr, dbus-daemon, xterm, mousepad, xdotool and polybar (without polybar its
# columns stay "-").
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
for tool in xterm mousepad xdotool dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "idle-cost: $tool is not installed (scripts/setup)" >&2; exit 1; }
done

source "$root/scripts/lib/workdir.sh"
use_workdir idle

# A CPU list as the kernel writes it ("0-1,4") as one number a line.
cpu_list() {
  local part
  for part in ${1//,/ }; do
    if [[ "$part" == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
busy_cpus=()
if [[ "${IDLE_COST_BUSY:-0}" != 0 ]]; then
  mine="$(awk '/^Cpus_allowed_list:/ {print $2}' /proc/self/status)"
  while read -r cpu; do
    grep -qx "$cpu" < <(cpu_list "$mine") || busy_cpus+=("$cpu")
  done < <(cpu_list "$(cat /sys/devices/system/cpu/online)")
  ((${#busy_cpus[@]} > 0)) || { echo "idle-cost: IDLE_COST_BUSY needs the script pinned to fewer CPUs than the machine has (taskset -c 0,1)" >&2; exit 1; }
  for cpu in "${busy_cpus[@]}"; do
    nice -n 19 taskset -c "$cpu" bash -c 'while :; do :; done' &
    pids+=($!)
  done
fi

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
# As in a desktop session, a session bus runs; every program here shares it. What it starts (dconf,
# gvfs for the editor) keeps to the other programs' home, which the program's fresh homes leave alone.
apps_home="$workdir/apps"
mkdir -p "$apps_home"
HOME="$apps_home" XDG_CONFIG_HOME="$apps_home/.config" XDG_DATA_HOME="$apps_home/.local/share" \
  XDG_CACHE_HOME="$apps_home/.cache" \
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$workdir/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [[ -S "$XDG_RUNTIME_DIR/bus" ]] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"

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
modules-left = xwindow
modules-right = cpu memory date
font-0 = DejaVu Sans:size=10

[module/cpu]
type = internal/cpu
interval = 2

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

# Each thread as tid:switches:ns, its voluntary plus involuntary context switches and the time the
# scheduler ran it in nanoseconds, so threads that start during the period are counted from their own
# start. The scheduler counts to the nanosecond; the process's clock ticks count whole hundredths of a
# second, each a third of what a quiet strip runs in a 30 s period. Read with the shell's own reads:
# sampled every second, it starts no process per thread.
sample() {
  local pid="$1" line="" dir tid n t key value rest
  for dir in /proc/"$pid"/task/*; do
    tid="${dir##*/}" n="" t=""
    # A thread that ended since the folder was listed is left out here; remembered() keeps its counts.
    {
      while read -r key value rest; do
        case "$key" in voluntary_ctxt_switches:|nonvoluntary_ctxt_switches:) n=$((${n:-0} + value)) ;; esac
      done <"$dir/status"
      read -r t rest <"$dir/schedstat"
    } 2>/dev/null || continue
    [[ -n "$n" && -n "$t" ]] && line+=" $tid:$n:$t"
  done
  echo "${line# }"
}
# remember ARRAY SAMPLE notes each thread's latest counts; remembered ARRAY SAMPLE adds to a sample the
# threads that ended since they were last noted, at their last counts, so that their work (a thread
# pool's thread that ends after a spell of idleness) is not lost from the period.
remember() {
  local -n seen="$1"
  local entry
  for entry in $2; do seen["${entry%%:*}"]="$entry"; done
}
remembered() {
  local -n seen="$1"
  local line=" $2 " tid
  for tid in "${!seen[@]}"; do [[ "$line" == *" $tid:"* ]] || line+="${seen[$tid]} "; done
  line="${line# }"
  echo "${line% }"
}
# rate A B: CPU and wake-ups between two samples, over the time between them ($elapsed, in s).
rate() {
  awk -v a="$1" -v b="$2" -v s="$elapsed" 'BEGIN {
    na = split(a, x, " "); nb = split(b, y, " ");
    for (i = 1; i <= na; i++) { split(x[i], p, ":"); before[p[1]] = p[2]; ran[p[1]] = p[3] }
    switches = 0; ns = 0
    for (i = 1; i <= nb; i++) {
      split(y[i], p, ":")
      switches += p[2] - ((p[1] in before) ? before[p[1]] : 0)
      ns += p[3] - ((p[1] in ran) ? ran[p[1]] : 0)
    }
    printf "%6.3f %% %6.1f/s", 100 * ns / 1e9 / s, switches / s }'
}
# Each thread's wake-ups per second between two samples, named as the kernel names it, busiest first;
# threads that woke at most once a second are left out.
per_thread() {
  local a="$1" b="$2" pid="$3" entry tid n names=""
  for entry in $b; do
    [[ "$entry" == *:* ]] || continue
    tid="${entry%%:*}"
    names+=" $tid:$( (tr ' ' '_' <"/proc/$pid/task/$tid/comm") 2>/dev/null || echo gone)"
  done
  awk -v a="$a" -v b="$b" -v names="$names" -v s="$elapsed" 'BEGIN {
    na = split(a, x, " "); nb = split(b, y, " "); nn = split(names, z, " ");
    for (i = 1; i <= na; i++) { split(x[i], p, ":"); before[p[1]] = p[2] }
    for (i = 1; i <= nn; i++) { split(z[i], p, ":"); name[p[1]] = p[2] }
    line = ""
    for (i = 1; i <= nb; i++) {
      split(y[i], p, ":"); r = (p[2] - ((p[1] in before) ? before[p[1]] : 0)) / s
      if (r > 1) line = line sprintf("%s %.1f/s, ", name[p[1]], r)
    }
    if (line == "") line = "no thread woke more than once a second"
    else line = "threads: " substr(line, 1, length(line) - 2)
    print line }'
}
# Resident and proportional set sizes in MB: the first counts every shared library whole, the second
# shares each out among the processes that map it.
pss() { awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {printf "%4.0f/%4.1f MB", r / 1024, p / 1024}' "/proc/$1/smaps_rollup" 2>/dev/null || echo "     -/- MB"; }

# A new home whose strip shows the widget ids given; "--auto-hide" first turns auto-hide on.
preferences() {
  local ids="" id groups extra=""
  if [[ "${1:-}" == "--auto-hide" ]]; then
    extra=', "tessarine.autoHide":{"bool":true}'
    shift
  fi
  for id in "$@"; do ids+="\"$id\","; done
  groups='[{"id":"fg-work","name":"Work","widgetIds":['"${ids%,}"']},{"id":"fg-focus","name":"Focus","widgetIds":[]},{"id":"fg-dev","name":"Dev","widgetIds":[]},{"id":"fg-personal","name":"Personal","widgetIds":[]},{"id":"fg-play","name":"Play","widgetIds":[]}]'
  # A home of its own for each row: what the last one left still being written cannot get in the way.
  homes=$((homes + 1))
  export HOME="$workdir/home-$homes"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$XDG_CONFIG_HOME/vantorel.Tessarine" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  cat >"$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json" <<JSON
{"format":"vantorel.Tessarine.preferences","version":1,"values":{
 "focusGroups":{"data":"$(printf '%s' "$groups" | base64 -w0)"},
 "focusGroup.activeId":{"string":"fg-work"}$extra}}
JSON
  chmod 600 "$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json"
}

homes=0
default_ids=(pomodoro timer calendar weather clipboard git systemmonitor)
more_ids=(music websearch stocks quicknote todos drives quicksettings emoji)

printf 'Over %s s after 5 s of start-up: CPU %% of one core, wake-ups per second (all threads), RSS/PSS at the end, first window in s\n' "$seconds"
if ((${#busy_cpus[@]} > 0)); then
  printf 'Other cores busy: a busy loop on each of CPU %s, the programs on CPU %s\n' "${busy_cpus[*]}" "$mine"
fi
printf '%-18s | %-42s | %-42s | %-42s\n' "" "tessarine" "polybar (4 modules)" "bare Qt window"
measure() {
  local label="$1" first="$2" pid="$3" a b c d e f ours theirs="-" yard i began
  local -A seen_ours=() seen_bare=() seen_polybar=()
  sleep 5
  began="$EPOCHREALTIME"
  a="$(sample "$pid")"; e="$(sample "$bare_pid")"
  [[ -n "$polybar_pid" ]] && c="$(sample "$polybar_pid")"
  remember seen_ours "$a"; remember seen_bare "$e"; remember seen_polybar "${c:-}"
  for ((i = 1; i < seconds; i++)); do
    sleep 1
    remember seen_ours "$(sample "$pid")"; remember seen_bare "$(sample "$bare_pid")"
    [[ -n "$polybar_pid" ]] && remember seen_polybar "$(sample "$polybar_pid")"
  done
  sleep 1
  b="$(remembered seen_ours "$(sample "$pid")")"; f="$(remembered seen_bare "$(sample "$bare_pid")")"
  [[ -n "$polybar_pid" ]] && d="$(remembered seen_polybar "$(sample "$polybar_pid")")"
  # The three are sampled one after the other, each over the same whole period.
  elapsed="$(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN {print b - a}')"
  ours="$(rate "$a" "$b") $(pss "$pid")"
  last_cpu="$(awk '{print $1}' <<<"$ours")"
  last_wakes="$(awk '{sub("/s", "", $3); print $3}' <<<"$ours")"
  [[ -n "$polybar_pid" ]] && theirs="$(rate "$c" "$d") $(pss "$polybar_pid")"
  yard="$(rate "$e" "$f") $(pss "$bare_pid")"
  printf '%-18s | %s %5ss | %s %5ss | %s %5ss\n' "$label" "$ours" "$first" "$theirs" "$polybar_first" "$yard" "$bare_first"
  printf '%-18s   %s\n' "" "$(per_thread "$a" "$b" "$pid")"
}

elapsed="$seconds"
last_cpu=""
last_wakes=""
run_configuration() {
  local label="$1"
  shift
  last_cpu=""
  last_wakes=""
  if [[ -n "${IDLE_COST_ROWS:-}" && ! "$label" =~ $IDLE_COST_ROWS ]]; then
    return 0
  fi
  preferences "$@"
  start_timed "$workdir/program.log" "$program" || exit 1
  local pid="$started_pid" first="$first_window"
  measure "$label" "$first" "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Starts a program of the desktop in the background and prints its window once mapped.
app_window=""
start_app() {
  local pid w=""
  HOME="$apps_home" XDG_CONFIG_HOME="$apps_home/.config" XDG_DATA_HOME="$apps_home/.local/share" \
    XDG_CACHE_HOME="$apps_home/.cache" "$@" >>"$workdir/apps.log" 2>&1 &
  pid=$!
  pids+=($pid)
  for _ in $(seq 1 500); do
    w="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)"
    [[ -n "$w" ]] && break
    sleep 0.02
  done
  [[ -n "$w" ]] || { echo "idle-cost: $1 showed no window" >&2; exit 1; }
  app_window="$w"
  last_app_pid="$pid"
}
# A background activity, stopped with stop_activity.
activity_pid=""
start_activity() {
  start_in_background "$@" >/dev/null 2>&1
  activity_pid="$background_pid"
}
stop_activity() {
  [[ -n "$activity_pid" ]] || return 0
  kill "$activity_pid" 2>/dev/null || true
  wait "$activity_pid" 2>/dev/null || true
  activity_pid=""
}
# The pointer going round and round in the middle of the screen, away from the strip's edge, as a
# user's does while working: moves as a mouse makes them (relative: a jump to a place is a warp, of
# which no device tells), 50 a second, one xdotool run for 250 of them.
pointer_moves() {
  local moves=() i
  read -r -a moves < <(awk 'BEGIN {
    for (i = 0; i < 250; i++) {
      dx = int(300 * cos((i + 1) / 40)) - int(300 * cos(i / 40));
      dy = int(200 * sin((i + 1) / 40)) - int(200 * sin(i / 40));
      printf "mousemove_relative -- %d %d sleep 0.02 ", dx, dy
    } }')
  xdotool mousemove 1056 560
  while :; do xdotool "${moves[@]}"; done
}
# Twenty keys a second into the focused window.
typing() {
  while :; do xdotool type --delay 50 "the quick brown fox jumps over the lazy dog "; done
}

# Each of the default 7 alone, then one line with each one's CPU and wake-ups over the empty strip's
# ("empty strip" as measured in the same situation, given as $1).
widget_shares() {
  local situation="$1" empty_cpu="$2" empty_wakes="$3" id line=""
  [[ "${IDLE_COST_SHARES:-1}" != 0 ]] || return 0
  for id in "${default_ids[@]}"; do
    run_configuration "+ $id${situation:+, $situation}" "$id"
    [[ -n "$last_cpu" && -n "$empty_cpu" ]] || continue
    line+="$(awk -v id="$id" -v c="$last_cpu" -v w="$last_wakes" -v ec="$empty_cpu" -v ew="$empty_wakes" \
      'BEGIN {printf "%s %+.3f %% %+.1f/s, ", id, c - ec, w - ew}')"
  done
  [[ -n "$line" ]] && printf '%-18s   %s\n' "" "shares${situation:+ ($situation)} over the empty strip: ${line%, }"
  return 0
}

run_configuration "empty strip"
rest_cpu="$last_cpu" rest_wakes="$last_wakes"
run_configuration "default 7" "${default_ids[@]}"
widget_shares "" "$rest_cpu" "$rest_wakes"
run_configuration "15 widgets" "${default_ids[@]}" "${more_ids[@]}"
# At rest for a whole minute, where the system monitor's two-second samples are 30 and slow timers
# (a clock's minute) come round.
at_rest() {
  local seconds=$((seconds > 60 ? seconds : 60))
  run_configuration "$@"
}
at_rest "rest 60s, default" "${default_ids[@]}"
at_rest "rest 60s, monitor" systemmonitor

# A terminal in the background that shows the running command in its title, 20 times a second, as a
# shell prompt or a build does; the editor in front of it is the active window.
start_app xterm -geometry 80x20+80+120 -title terminal -e sh -c \
  'i=0; while :; do printf "\033]0;make: step %d\007" "$i"; i=$((i + 1)); sleep 0.05; done'
retitling_pid="$last_app_pid"
start_app mousepad
editor="$app_window"
xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
run_configuration "retitling, empty"
kill "$retitling_pid" 2>/dev/null || true

xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
run_configuration "launcher, actions" applauncher quickactions

xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
start_activity typing
run_configuration "typing, default 7" "${default_ids[@]}"
stop_activity

start_activity pointer_moves
run_configuration "auto-hide, pointer" --auto-hide "${default_ids[@]}"
stop_activity

# The terminal that retitles itself is the active window; no widget on the strip shows a title.
start_app xterm -geometry 80x20+80+120 -title terminal -e sh -c \
  'i=0; while :; do printf "\033]0;make: step %d\007" "$i"; i=$((i + 1)); sleep 0.05; done'
retitling_pid="$last_app_pid"
xdotool windowactivate --sync "$app_window" >/dev/null 2>&1 || true
run_configuration "retitling active"
kill "$retitling_pid" 2>/dev/null || true

# Control+Left, a word jump, twice a second in the editor, while another program keeps 900 KB of
# text on the clipboard: nothing is copied.
head -c 675000 /dev/urandom | base64 -w 100 >"$workdir/kept.txt"
HOME="$apps_home" xclip -quiet -selection clipboard -i "$workdir/kept.txt" >/dev/null 2>&1 &
pids+=($!)
xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
word_jumps() {
  while :; do xdotool key ctrl+Left; sleep 0.5; done
}
start_activity word_jumps
run_configuration "ctrl+left, 900 KB" "${default_ids[@]}"
stop_activity

# Clicks, then Control-C, twice a second in a terminal while xclip keeps the 900 KB: no click and no
# key there copies anything (the shell in it ignores the interrupt).
start_app xterm -geometry 80x20+500+300 -title "clicked terminal" -e sh -c 'trap "" INT; while :; do sleep 60; done'
clicked="$app_window"
xdotool windowactivate --sync "$clicked" >/dev/null 2>&1 || true
xdotool mousemove --window "$clicked" 200 150 >/dev/null 2>&1 || true
clicking() {
  while :; do xdotool click 1; sleep 0.5; done
}
start_activity clicking
run_configuration "clicks, 900 KB held" "${default_ids[@]}"
stop_activity
interrupting() {
  while :; do xdotool key ctrl+c; sleep 0.5; done
}
xdotool windowactivate --sync "$clicked" >/dev/null 2>&1 || true
start_activity interrupting
run_configuration "ctrl+c, 900 KB held" "${default_ids[@]}"
stop_activity

# The program that holds the clipboard clicked in its text, twice a second, while it holds 900 KB: a
# click there copies nothing. First the GTK editor, which copied the 900 KB itself (pasted in, select
# all, copy), then a Tk program that keeps them on the clipboard and is the active window; the Tk
# program says under its row how many times it served the clipboard meanwhile (a read of the 900 KB
# asks it once or twice, a read at the start included only when it comes late). Afterwards xclip holds the 900 KB again and the editor is emptied, as the
# rows after these expect.
owner_clicks() {
  while :; do xdotool click 1; sleep 0.5; done
}
gtk_editor_copied() {
  xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
  xdotool key ctrl+v >/dev/null 2>&1 || true
  sleep 3
  xdotool key ctrl+a ctrl+c Home >/dev/null 2>&1 || true
  sleep 1
  xdotool mousemove --window "$editor" 200 150 >/dev/null 2>&1 || true
  start_activity owner_clicks
  run_configuration "gtk editor, 900 KB" "${default_ids[@]}"
  stop_activity
  xdotool windowactivate --sync "$editor" key ctrl+a Delete >/dev/null 2>&1 || true
}
tk_keeps_clipboard() {
  local served="$workdir/tk-served"
  : >"$served"
  cat >"$workdir/keeps.tcl" <<'TCL'
wm title . "keeps 900 KB"
wm geometry . 420x300+520+240
text .text
.text insert end [string repeat "A text kept on the clipboard.\n" 20]
pack .text -fill both -expand 1
set held [string repeat "kept text, read only when copied " 27300]
set served 0
proc serve {offset maxChars} {
    global held served argv
    if {$offset == 0} {
        incr served
        set f [open [lindex $argv 0] w]; puts $f $served; close $f
    }
    return [string range $held $offset [expr {$offset + $maxChars - 1}]]
}
selection handle -selection CLIPBOARD -type UTF8_STRING . serve
selection handle -selection CLIPBOARD -type STRING . serve
selection own -selection CLIPBOARD .
TCL
  # Tk names no process on its window: it is found by its title.
  HOME="$apps_home" wish "$workdir/keeps.tcl" "$served" >>"$workdir/apps.log" 2>&1 &
  local tk_pid=$! tk_window="" before after
  pids+=($tk_pid)
  for _ in $(seq 1 500); do
    tk_window="$(xdotool search --onlyvisible --name '^keeps 900 KB$' 2>/dev/null | head -1 || true)"
    [[ -n "$tk_window" ]] && break
    sleep 0.02
  done
  [[ -n "$tk_window" ]] || { echo "idle-cost: wish showed no window" >&2; exit 1; }
  xdotool windowactivate --sync "$tk_window" >/dev/null 2>&1 || true
  xdotool mousemove --window "$tk_window" 200 150 >/dev/null 2>&1 || true
  start_activity owner_clicks
  before=""
  if [[ -z "${IDLE_COST_ROWS:-}" || "tk keeps 900 KB" =~ $IDLE_COST_ROWS ]]; then
    # The program's first read of the new owner comes within its start; the clicks' come after.
    preferences "${default_ids[@]}"
    start_timed "$workdir/program.log" "$program" || exit 1
    local pid="$started_pid" first="$first_window"
    sleep 3
    before="$(cat "$served" 2>/dev/null)"
    measure "tk keeps 900 KB" "$first" "$pid"
    after="$(cat "$served" 2>/dev/null)"
    printf '%-18s   %s\n' "" "the Tk program served the clipboard $(( ${after:-0} - ${before:-0} )) times from 3 s after the start to the end"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  stop_activity
  kill "$tk_pid" 2>/dev/null || true
  HOME="$apps_home" xclip -quiet -selection clipboard -i "$workdir/kept.txt" >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}
gtk_editor_copied
tk_keeps_clipboard

# The editor, in the background, glides about 50 times a second (as a floating note or a player moved
# by its program does) while the terminal is the active window: one xdotool run for 250 moves.
gliding() {
  local moves=()
  read -r -a moves < <(awk -v w="$editor" 'BEGIN {
    for (i = 0; i < 250; i++)
      printf "windowmove %s %d %d sleep 0.02 ", w, 150 + int(120 * cos(i / 15)), 150 + int(80 * sin(i / 15))
  }')
  while :; do xdotool "${moves[@]}"; done
}
xdotool windowactivate --sync "$clicked" >/dev/null 2>&1 || true
start_activity gliding
run_configuration "window gliding 50/s" "${default_ids[@]}"
run_configuration "gliding, empty"
stop_activity
# The same beneath the pointer, resting where the editor is at every step (it is 150 +- 120 across and
# 150 +- 80 down), with the terminal beside it still the active window.
xdotool mousemove 330 300
start_activity gliding
run_configuration "gliding under ptr" "${default_ids[@]}"
stop_activity
xdotool mousemove --window "$clicked" 200 150 >/dev/null 2>&1 || true

# The active window dragged about, 60 moves a second, by one xdotool run for 300 of them.
dragging() {
  local moves=() i
  read -r -a moves < <(awk -v w="$editor" 'BEGIN {
    for (i = 0; i < 300; i++)
      printf "windowmove %s %d %d sleep 0.016 ", w, 200 + int(150 * cos(i / 20)), 200 + int(100 * sin(i / 20))
  }')
  while :; do xdotool "${moves[@]}"; done
}
xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
start_activity dragging
run_configuration "dragged, default 7" "${default_ids[@]}"
stop_activity
# The active window moving itself, 50 moves a second, by one xdotool run for 250 of them (to the X
# server a program moving its own window and another moving it are the same request).
moving_itself() {
  local moves=()
  read -r -a moves < <(awk -v w="$editor" 'BEGIN {
    for (i = 0; i < 250; i++)
      printf "windowmove %s %d %d sleep 0.02 ", w, 220 + int(140 * cos(i / 25)), 180 + int(90 * sin(i / 25))
  }')
  while :; do xdotool "${moves[@]}"; done
}
xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
start_activity moving_itself
run_configuration "moving self, empty"
run_configuration "moving self, def 7" "${default_ids[@]}"
stop_activity

# Nine terminals; the last one is active and is moved and retitled every second, as a terminal that
# shows the running command does.
terminals=()
for i in $(seq 1 9); do
  if [[ $i -lt 9 ]]; then
    start_app xterm -geometry "60x8+$((60 * i))+$((40 + 60 * i))" -title "terminal $i" -e sh -c 'while :; do sleep 60; done'
  else
    start_app xterm -geometry "60x8+$((60 * i))+$((40 + 60 * i))" -title "terminal $i" -e sh -c \
      'i=0; while :; do printf "\033]0;busy terminal: step %d\007" "$i"; i=$((i + 1)); sleep 1; done'
  fi
  terminals+=("$app_window")
done
busy="${terminals[8]}"
moving_busy() {
  local step=0
  while sleep 1; do
    step=$((step + 1))
    xdotool windowmove "$busy" $((100 + 40 * (step % 10))) 300 >/dev/null 2>&1 || true
  done
}
start_in_background moving_busy
xdotool windowactivate --sync "$busy" >/dev/null 2>&1 || true
run_configuration "9 terminals, busy" "${default_ids[@]}"
if [[ "${IDLE_COST_SHARES:-1}" != 0 ]]; then
  run_configuration "empty, busy"
  widget_shares "busy" "$last_cpu" "$last_wakes"
fi
start_activity pointer_moves
run_configuration "busy and pointer" "${default_ids[@]}"
stop_activity

