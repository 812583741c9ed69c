#!/usr/bin/env bash
# Keystroke to pixels in the command palette, side by side with rofi over the same entries and files,
# in one run on a private X server.
#
#   benchmarks/palette/keystroke-latency.sh [program] [--apps N] [--files N] [--no-compositor] [--display N]
#                                           [--times DIR] [--load [N]]
#
# --display N puts the private X server on :N (default: the first free number).
# --times DIR keeps each launcher's time per key there (tessarine.times, rofi.times: key, then ms or "none";
#   with --load also tessarine-loaded.times and rofi-loaded.times).
# --load [N] measures both launchers a second time while N busy loops (default: one per core) keep
#   every core at full load, and prints those rows beside the first ones.
# Generates N desktop entries (default 10,000) and N files (default 5,000, spread over Documents,
# Downloads and Desktop) in a throw-away home. The palette keeps the newest 5,000 files it finds, so
# with the default both launchers search the very same 15,000 entries; more files give rofi more to
# search than the palette holds, and the output says the work is unequal. Starts Xvfb with openbox and
# a compositing manager, then for each launcher: opens it, waits until it is idle (the palette has
# indexed the folders), and types a fixed sequence of keys through XTest. Each key is timed from
# sending it until the pixels of the launcher's result area (its window below the search line) change;
# the probe waits until the area is still before each key. Prints p50, p99 and the worst time of each,
# the same for the first key of each word (where a launcher first draws a word's rows), and how many
# keys changed nothing within 2 s (a key that leaves the same rows on screen draws nothing new: the
# palette keeps its rows while a longer word still matches them, where rofi redraws its highlights).
# rofi gets the same entries (drun) and the same files (a script mode listing every file), the way a
# rofi user searches files.
# Needs Xvfb, openbox, xcompmgr, xdotool, rofi and a C++ compiler with the XCB headers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$root/build/release/bin/tessarine"
apps=10000
files=5000
# What the palette keeps of the files it finds (FileScanLimits::keepCount).
palette_keeps=5000
compositor=1
display=""
times_dir=""
load=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --apps) apps="$2"; shift ;;
    --files) files="$2"; shift ;;
    --no-compositor) compositor=0 ;;
    --display) display="${2#:}"; shift ;;
    --times) times_dir="$2"; shift ;;
    --load)
      load="$(nproc)"
      if [[ "${2:-}" =~ ^[0-9]+$ ]]; then load="$2"; shift; fi ;;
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
mkdir -p "$XDG_CONFIG_HOME/vantorel.Tessarine" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A returning user's (empty) preferences: a first start would open the configure window beside the palette.
printf '{"format":"vantorel.Tessarine.preferences","version":1,"values":{}}\n' \
  >"$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json"
chmod 600 "$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json"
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
# first_keys holds the position (from 1) of each word's first key.
keys=()
first_keys=()
for query in report "q3 rep" invoice photo budget garden "notes 12" pixel; do
  typed=()
  for ((i = 0; i < ${#query}; i++)); do
    c="${query:i:1}"
    [[ "$c" == " " ]] && c=space
    typed+=("$c")
  done
  first_keys+=($((${#keys[@]} + 1)))
  keys+=("${typed[@]}")
  for ((i = 0; i < ${#query}; i++)); do keys+=(BackSpace); done
done

summary() {
  local label="$1" results="$2" none
  none="$(awk '$2 == "none"' "$results" | wc -l)"
  awk '$2 != "none" {print $2}' "$results" | sort -n | awk -v label="$label" -v none="$none" '
    { t[n++] = $1 }
    END {
      if (n == 0) { printf "%-22s no key changed the results\n", label; exit }
      p50 = t[int(0.50 * (n - 1))]; p99 = t[int(0.99 * (n - 1))]
      printf "%-22s %4d keys  p50 %8.1f ms  p99 %8.1f ms  worst %8.1f ms  unchanged %d\n", label, n, p50, p99, t[n - 1], none
    }'
}
# The first key of each word alone.
first_key_summary() {
  local label="$1" results="$2"
  awk -v firsts="${first_keys[*]}" 'BEGIN { n = split(firsts, f, " "); for (i = 1; i <= n; i++) want[f[i]] = 1 }
    want[NR] { print }' "$results" >"$results.first"
  summary "$label" "$results.first"
}

# ---- The two launchers ----------------------------------------------------------------------------
# Measures the palette, then rofi, writing <launcher><suffix>.times.
measure() {
  local suffix="$1"
  "$program" >"$workdir/program$suffix.log" 2>&1 &
  local tessarine_pid=$!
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
  "$probe" "$px" "$((py + 60))" "$pw" "$((ph - 60))" "${keys[@]}" >"$workdir/tessarine$suffix.times"
  xdotool key Escape
  kill "$tessarine_pid" 2>/dev/null || true
  wait "$tessarine_pid" 2>/dev/null || true

  rofi -show combi -modi "combi,drun,files:$workdir/rofi-files" -combi-modi "drun,files" \
    >"$workdir/rofi$suffix.log" 2>&1 &
  local rofi_pid=$!
  pids+=($rofi_pid)
  read -r _ rx ry rw rh < <(find_window "$rofi_pid" "") || { echo "keystroke-latency: rofi showed no window" >&2; exit 1; }
  wait_idle "$rofi_pid"
  "$probe" "$rx" "$((ry + 60))" "$rw" "$((rh - 60))" "${keys[@]}" >"$workdir/rofi$suffix.times"
  kill "$rofi_pid" 2>/dev/null || true
  wait "$rofi_pid" 2>/dev/null || true
}

measure ""
quiet_load="$(cut -d' ' -f1-3 /proc/loadavg)"
if [[ $load -gt 0 ]]; then
  hogs=()
  for ((i = 0; i < load; i++)); do
    sh -c 'while :; do :; done' &
    hogs+=($!)
    pids+=($!)
  done
  sleep 2
  measure "-loaded"
  # The load average trails: read at the end of the loaded pass, not at its start.
  loaded_load="$(cut -d' ' -f1-3 /proc/loadavg)"
  kill "${hogs[@]}" 2>/dev/null || true
fi

if [[ $files -le $palette_keeps ]]; then
  work="equal work: both search the same $apps desktop entries and $files files"
else
  work="UNEQUAL work: rofi searches $files files, the palette keeps the newest $palette_keeps"
fi
printf 'Keystroke to pixels, %s keys (%s first keys of a word); %s; %s\n' "${#keys[@]}" "${#first_keys[@]}" "$work" \
  "$([[ $compositor -eq 1 ]] && echo "with xcompmgr" || echo "no compositor")"
printf 'as the machine was (load average %s):\n' "$quiet_load"
summary "tessarine" "$workdir/tessarine.times"
summary "rofi" "$workdir/rofi.times"
first_key_summary "tessarine first keys" "$workdir/tessarine.times"
first_key_summary "rofi first keys" "$workdir/rofi.times"
if [[ $load -gt 0 ]]; then
  printf 'with %s busy loops on %s cores (load average %s):\n' "$load" "$(nproc)" "$loaded_load"
  summary "tessarine" "$workdir/tessarine-loaded.times"
  summary "rofi" "$workdir/rofi-loaded.times"
  first_key_summary "tessarine first keys" "$workdir/tessarine-loaded.times"
  first_key_summary "rofi first keys" "$workdir/rofi-loaded.times"
fi
if [[ -n "$times_dir" ]]; then
  mkdir -p "$times_dir"
  cp "$workdir"/*.times "$times_dir/"
fi
