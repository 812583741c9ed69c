#!/usr/bin/env bash
# Keystroke to pixels in the command palette, side by side with rofi over the same entries and files,
# in one run on a private X server.
#
#   benchmarks/palette/keystroke-latency.sh [program] [--apps N] [--files N] [--no-compositor] [--display N]
#                                           [--times DIR]
#
# --display N puts the private X server on :N (default: the first free number).
# --times DIR keeps each launcher's time per key there (tessarine.times, rofi.times: key, then ms or "none").
# Generates N desktop entries (default 10,000) and N files (default 100,000, spread over Documents,
# Downloads and Desktop) in a throw-away home, starts Xvfb with openbox and a compositing manager,
# then for each launcher: opens it, waits until it is idle (the palette has indexed the folders), and
# types a fixed sequence of keys through XTest. Each key is timed from sending it until the pixels of
# the launcher's result area (its window below the search line) change; the probe waits until the
# area is still before each key. Prints p50, p99 and the worst time of each, and how many keys
# changed nothing within 2 s (a key that leaves the same rows on screen draws nothing new: the
# palette keeps its rows while a longer word still matches them, where rofi redraws its highlights). rofi gets the same entries (drun) and the same files (a script mode
# listing every file), the way a rofi user searches files.
# Needs Xvfb, openbox, xcompmgr, xdotool, rofi and a C++ compiler with the XCB headers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$root/build/release/bin/tessarine"
apps=10000
files=100000
compositor=1
display=""
times_dir=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --apps) apps="$2"; shift ;;
    --files) files="$2"; shift ;;
    --no-compositor) compositor=0 ;;
    --display) display="${2#:}"; shift ;;
    --times) times_dir="$2"; shift ;;
    -*) echo "keystroke-latency: unknown option $1" >&2; exit 2 ;;
    *) program="$1" ;;
  esac
  shift
done
[[ -x "$program" ]] || { echo "keystroke-latency: no program at $program (scripts/run builds the release)" >&2; exit 1; }
command -v rofi >/dev/null || { echo "keystroke-latency: rofi is not installed" >&2; exit 1; }

source "$root/scripts/lib/workdir.sh"
use_workdir keys

probe="$workdir/probe"
c++ -O2 -std=c++17 -o "$probe" "$root/benchmarks/palette/KeystrokeProbe.cpp" -lxcb -lxcb-xtest

# ---- The entries and files both launchers search ------------------------------------------------
export HOME="$workdir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
words="alpha report invoice notes photo budget travel draft summary music atlas garden orbit pixel \
quarter ledger meeting river studio vector window yellow zenith copper delta harbor island jungle"
icons="accessories-text-editor utilities-terminal internet-web-browser multimedia-audio-player \
system-file-manager office-calendar accessories-calculator applications-graphics"
awk -v n="$apps" -v dir="$XDG_DATA_HOME/applications" -v words="$words" -v icons="$icons" 'BEGIN {
  nw = split(words, w, " "); ni = split(icons, ic, " ")
  for (i = 0; i < n; i++) {
    f = sprintf("%s/bench-app-%05d.desktop", dir, i)
    printf "[Desktop Entry]\nType=Application\nName=%s %s %05d\nExec=true\nIcon=%s\n",
      toupper(substr(w[i % nw + 1], 1, 1)) substr(w[i % nw + 1], 2), w[int(i / nw) % nw + 1], i, ic[i % ni + 1] > f
    close(f)
  }
}'
extensions="pdf txt png md docx xlsx jpg csv odt zip"
for folder in Documents Downloads Desktop; do mkdir -p "$HOME/$folder"; done
awk -v n="$files" -v home="$HOME" -v words="$words" -v exts="$extensions" 'BEGIN {
  nw = split(words, w, " "); ne = split(exts, e, " ")
  split("Documents Downloads Desktop", roots, " ")
  for (i = 0; i < n; i++) {
    printf "%s/%s/set%03d/%s %s %05d.%s\n", home, roots[i % 3 + 1], int(i / 3000),
      w[i % nw + 1], w[int(i / 7) % nw + 1], i, e[i % ne + 1]
  }
}' >"$workdir/files.list"
# One path a line (the names hold spaces, never a line break; mawk cannot print a NUL).
sed 's#/[^/]*$##' "$workdir/files.list" | sort -u | xargs -d '\n' mkdir -p
xargs -d '\n' touch <"$workdir/files.list"
cat >"$workdir/rofi-files" <<EOF
#!/bin/sh
# rofi's script mode: list every file once; a pick would be handed back here (never in this run).
[ -n "\$1" ] && exit 0
cat "$workdir/files.list"
EOF
chmod +x "$workdir/rofi-files"

# ---- The X server ---------------------------------------------------------------------------------
mkfifo "$workdir/displayfd"
Xvfb ${display:+":$display"} -displayfd 9 -screen 0 1512x982x24 -nolisten tcp 9>"$workdir/displayfd" \
  >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
number=""
read -r -t 15 number <"$workdir/displayfd" || { echo "keystroke-latency: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
if [[ $compositor -eq 1 ]]; then
  xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
  pids+=($!)
fi

ticks="$(getconf CLK_TCK)"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# Waits until a process has been idle for two seconds in a row (at most two minutes). Idle allows
# one clock tick per half second: a text cursor's blink and the program's own slow timers never stop.
wait_idle() {
  local pid="$1" last now quiet=0
  last="$(cpu_ticks "$pid")"
  for _ in $(seq 1 240); do
    sleep 0.5
    now="$(cpu_ticks "$pid")"
    if (( now - last <= ticks / 100 )); then quiet=$((quiet + 1)); else quiet=0; fi
    last="$now"
    [[ $quiet -ge 4 ]] && return 0
  done
  echo "keystroke-latency: process $pid was still busy after two minutes; measuring anyway" >&2
}
# The visible window of a process with the given size, as "id x y width height".
find_window() {
  local pid="$1" size="$2" id
  for _ in $(seq 1 100); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      local geometry
      geometry="$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')"
      if [[ -z "$size" || "$(echo "$geometry" | awk '{print $3 "x" $4}')" == "$size" ]]; then
        echo "$id $geometry"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Typed one key at a time, then taken back one key at a time: every key changes the query.
keys=()
for query in report "q3 rep" invoice photo budget garden "notes 12" pixel; do
  typed=()
  for ((i = 0; i < ${#query}; i++)); do
    c="${query:i:1}"
    [[ "$c" == " " ]] && c=space
    typed+=("$c")
  done
  keys+=("${typed[@]}")
  for ((i = 0; i < ${#query}; i++)); do keys+=(BackSpace); done
done

summary() {
  local label="$1" results="$2" none
  none="$(awk '$2 == "none"' "$results" | wc -l)"
  awk '$2 != "none" {print $2}' "$results" | sort -n | awk -v label="$label" -v none="$none" '
    { t[n++] = $1 }
    END {
      if (n == 0) { printf "%-10s no key changed the results\n", label; exit }
      p50 = t[int(0.50 * (n - 1))]; p99 = t[int(0.99 * (n - 1))]
      printf "%-10s %4d keys  p50 %8.1f ms  p99 %8.1f ms  worst %8.1f ms  unchanged %d\n", label, n, p50, p99, t[n - 1], none
    }'
}

# ---- Tessarine's palette ----------------------------------------------------------------------------
"$program" >"$workdir/program.log" 2>&1 &
tessarine_pid=$!
pids+=($tessarine_pid)
find_window "$tessarine_pid" "" >/dev/null || { echo "keystroke-latency: Tessarine showed no window" >&2; exit 1; }
wait_idle "$tessarine_pid"
# The first opening indexes the applications and the files; the measured one finds them indexed.
"$program" --toggle-palette
read -r _ px py pw ph < <(find_window "$tessarine_pid" "520x360") \
  || { echo "keystroke-latency: the palette did not open" >&2; exit 1; }
wait_idle "$tessarine_pid"
xdotool key Escape
sleep 1
"$program" --toggle-palette
read -r _ px py pw ph < <(find_window "$tessarine_pid" "520x360")
sleep 1
"$probe" "$px" "$((py + 60))" "$pw" "$((ph - 60))" "${keys[@]}" >"$workdir/tessarine.times"
xdotool key Escape

# ---- rofi -----------------------------------------------------------------------------------------------
rofi -show combi -modi "combi,drun,files:$workdir/rofi-files" -combi-modi "drun,files" \
  >"$workdir/rofi.log" 2>&1 &
rofi_pid=$!
pids+=($rofi_pid)
read -r _ rx ry rw rh < <(find_window "$rofi_pid" "") || { echo "keystroke-latency: rofi showed no window" >&2; exit 1; }
wait_idle "$rofi_pid"
"$probe" "$rx" "$((ry + 60))" "$rw" "$((rh - 60))" "${keys[@]}" >"$workdir/rofi.times"

printf 'Keystroke to pixels, %s desktop entries and %s files, %s keys; %s\n' "$apps" "$files" "${#keys[@]}" \
  "$([[ $compositor -eq 1 ]] && echo "with xcompmgr" || echo "no compositor")"
summary "tessarine" "$workdir/tessarine.times"
summary "rofi" "$workdir/rofi.times"
if [[ -n "$times_dir" ]]; then
  mkdir -p "$times_dir"
  cp "$workdir/tessarine.times" "$workdir/rofi.times" "$times_dir/"
fi
