#!/usr/bin/env bash
# What starting the program costs: the time to its first window, the time to the first drawing in that
# window, and the shared libraries it maps, for an empty strip and for the default 7 widgets, side by
# side with a bare Qt window of the strip's size in the same run, and optionally with an earlier build of
# the program.
#
#   benchmarks/app/start-cost.sh [program] [earlier program] [starts]
#
# program          default: build/release/bin/tessarine
# earlier program  another build to compare with (say, a build of an earlier revision); "-" for none
# starts           starts per configuration (default 7); the median times are printed
#
# Each configuration starts in a throw-away home of its own, kept from start to start, on a private
# Xvfb with openbox, first without and then with a compositing manager (xcompmgr), as desktop sessions
# run with or without one; an untimed first start fills its cache folder as a user's earlier session
# did. The configurations take turns, one start each per round. The mapped libraries are read from
# /proc/PID/maps 3 s after the first window; the lists go to the folder $MAPS_OUT when it is set.
# Needs Xvfb, openbox and xcompmgr; the bare window is benchmarks/strip/tessarine_bare_qt_window, and the first map
# is heard by benchmarks/app/tessarine_first_map_watcher.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/release/bin/tessarine}"
earlier="${2:--}"
starts="${3:-7}"
[[ -x "$program" ]] || { echo "start-cost: no program at $program (scripts/run builds the release)" >&2; exit 1; }
[[ "$earlier" == "-" || -x "$earlier" ]] || { echo "start-cost: no program at $earlier" >&2; exit 1; }
bare="${BARE_QT_WINDOW:-}"
if [[ -z "$bare" ]]; then
  for candidate in "$(dirname "$program")/../benchmarks/strip/tessarine_bare_qt_window" \
                   "$root"/build/*/benchmarks/strip/tessarine_bare_qt_window; do
    [[ -x "$candidate" ]] && { bare="$candidate"; break; }
  done
fi
[[ -x "$bare" ]] || { echo "start-cost: no bare Qt window (build the target tessarine_bare_qt_window)" >&2; exit 1; }
watcher="${FIRST_MAP_WATCHER:-}"
if [[ -z "$watcher" ]]; then
  for candidate in "$(dirname "$program")/../benchmarks/app/tessarine_first_map_watcher" \
                   "$root"/build/*/benchmarks/app/tessarine_first_map_watcher; do
    [[ -x "$candidate" ]] && { watcher="$candidate"; break; }
  done
fi
[[ -x "$watcher" ]] || { echo "start-cost: no map watcher (build the target tessarine_first_map_watcher)" >&2; exit 1; }

source "$root/scripts/lib/workdir.sh"
source "$root/scripts/lib/strip-home.sh"
use_workdir start-cost

mkfifo "$workdir/displayfd"
Xvfb -displayfd 9 -screen 0 1512x982x24 -nolisten tcp 9>"$workdir/displayfd" >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
number=""
read -r -t 15 number <"$workdir/displayfd" || { echo "start-cost: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export HOME="$workdir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
# As in a desktop session: the runtime folder is a tmpfs (where the single-instance lock costs no
# disk flush) and a session bus runs. Both programs start in the same surroundings.
runtime_parent="$workdir"
[[ -d /dev/shm && -w /dev/shm ]] && runtime_parent="$(mktemp -d /dev/shm/start-cost.XXXXXX)"
export XDG_RUNTIME_DIR="$runtime_parent/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Like the folder's own clean-up, only in this shell, never in a copy of it started in the background.
[[ "$runtime_parent" != "$workdir" ]] \
  && trap '_workdir_cleanup; [[ "$BASHPID" != "$_workdir_shell" ]] || rm -rf "$runtime_parent"' EXIT
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$workdir/dbus.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [[ -S "$XDG_RUNTIME_DIR/bus" ]] && break; sleep 0.05; done
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
fi
openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done

# Makes the home of $1 the current one.
use_home() {
  export HOME="$1"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
}

# One start: leaves the pid in $started, the seconds from the start to its first mapped window in
# $elapsed and to the first drawing in that window in $painted. The watcher starts the program itself
# and hears the map and the drawing from the X server; polling for the window instead measures mostly
# how fast a busy server answers the poller.
started=""
elapsed=""
painted=""
start_once() {
  local answer
  if ! answer="$("$watcher" "$@" 2>"$workdir/program.log")"; then
    echo "start-cost: $1 mapped or drew no window" >&2
    cat "$workdir/program.log" >&2
    return 1
  fi
  read -r started elapsed painted <<<"$answer"
  pids+=($started)
}
# The program is the watcher's child, not this shell's: it is waited for through /proc.
stop_started() {
  kill "$started" 2>/dev/null || true
  for _ in $(seq 1 500); do
    [[ -e "/proc/$started" ]] || return 0
    [[ "$(awk '{print $3}' "/proc/$started/stat" 2>/dev/null)" == Z ]] && return 0
    sleep 0.01
  done
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
libraries_of() { awk '$6 ~ /\.so/ {print $6}' "/proc/$1/maps" | sort -u; }

declare -A medians paint_medians counts times paints commands homes
# The configurations take turns, one start each per round, so a machine that gets busier or quieter
# during the run weighs on all of them alike. Each keeps its own home from start to start, as a user's
# does: what a start leaves in its cache folder is there for the next.
add_configuration() {
  local label="$1" home="$workdir/home-${1//[ ,]/-}"
  shift
  labels+=("$label")
  homes[$label]="$home"
  commands[$label]="$1"
  shift
  home_with "$home" "$@"
  # A first start that is not timed and lives long enough to leave in the cache folder what the
  # program keeps for its next start, as any real session does; the timed starts are stopped as soon
  # as their window maps, often before they write anything.
  use_home "$home"
  start_once "${commands[$label]}"
  sleep 2
  stop_started
}
one_round() {
  local label
  for label in "${labels[@]}"; do
    use_home "${homes[$label]}"
    start_once "${commands[$label]}"
    times[$label]+="$elapsed"$'\n'
    paints[$label]+="$painted"$'\n'
    stop_started
  done
}
# The libraries mapped 3 s after the first window of one more start.
record_libraries() {
  local label="$1"
  use_home "${homes[$label]}"
  start_once "${commands[$label]}"
  sleep 3
  libraries_of "$started" >"$workdir/maps-${label// /-}"
  counts[$label]="$(wc -l <"$workdir/maps-${label// /-}")"
  [[ -n "${MAPS_OUT:-}" ]] && mkdir -p "$MAPS_OUT" && cp "$workdir/maps-${label// /-}" "$MAPS_OUT/"
  stop_started
}

default_ids=(pomodoro timer calendar weather clipboard git systemmonitor)
labels=()
add_configuration "bare Qt window" "$bare"
for which in program earlier; do
  [[ "$which" == earlier && "$earlier" == "-" ]] && continue
  binary="$program"
  [[ "$which" == earlier ]] && binary="$earlier"
  add_configuration "$which, empty strip" "$binary"
  add_configuration "$which, default 7" "$binary" "${default_ids[@]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# Every configuration started "$starts" times, taking turns, then the table of medians.
measure_all() {
  local label
  for label in "${labels[@]}"; do times[$label]=""; paints[$label]=""; done
  for _ in $(seq 1 "$starts"); do
    one_round
  done
  for label in "${labels[@]}"; do
    medians[$label]="$(printf '%s' "${times[$label]}" | median)"
    paint_medians[$label]="$(printf '%s' "${paints[$label]}" | median)"
  done
  printf '%-24s %10s %8s %10s %8s\n' "" "mapped s" "x bare" "drawn s" "x bare"
  for label in "${labels[@]}"; do
    printf '%-24s %10s %8s %10s %8s\n' "$label" \
      "${medians[$label]}" "$(ratio "${medians[$label]}" "${medians["bare Qt window"]}")" \
      "${paint_medians[$label]}" "$(ratio "${paint_medians[$label]}" "${paint_medians["bare Qt window"]}")"
  done
}

printf 'First window mapped and first drawn in (medians of %s starts)\n' "$starts"
printf '\nWithout a compositing manager:\n'
measure_all
# A desktop session usually runs one: translucent windows, and the strip's, are drawn through it.
if command -v xcompmgr >/dev/null; then
  xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
  compositor=$!
  pids+=($compositor)
  sleep 1
  kill -0 "$compositor" 2>/dev/null || { echo "start-cost: xcompmgr stopped" >&2; cat "$workdir/xcompmgr.log" >&2; exit 1; }
  printf '\nWith a compositing manager (xcompmgr):\n'
  measure_all
else
  printf '\nWith a compositing manager: - (xcompmgr is not installed)\n'
fi

for label in "${labels[@]}"; do
  record_libraries "$label"
done
printf '\nShared libraries mapped 3 s after the first window:\n'
for label in "${labels[@]}"; do
  printf '%-24s %10s\n' "$label" "${counts[$label]}"
done
for which in program earlier; do
  [[ "$which" == earlier && "$earlier" == "-" ]] && continue
  printf '\n%s: libraries the default 7 map beyond the empty strip:\n' "$which"
  comm -13 "$workdir/maps-$which,-empty-strip" "$workdir/maps-$which,-default-7" | xargs -rn1 basename | sed 's/^/  /'
done
if [[ "$earlier" != "-" ]]; then
  printf '\nempty strip: mapped by the earlier build only:\n'
  comm -23 <(xargs -rn1 basename <"$workdir/maps-earlier,-empty-strip" | sort) \
           <(xargs -rn1 basename <"$workdir/maps-program,-empty-strip" | sort) | sed 's/^/  /'
  printf 'empty strip: mapped by this build only:\n'
  comm -13 <(xargs -rn1 basename <"$workdir/maps-earlier,-empty-strip" | sort) \
           <(xargs -rn1 basename <"$workdir/maps-program,-empty-strip" | sort) | sed 's/^/  /'
fi
