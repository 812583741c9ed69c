#!/usr/bin/env bash
# Where the default strip's memory goes at rest, beside a bare Qt window of the strip's size, on a
# private Xvfb with openbox and a compositing manager.
#
#   benchmarks/strip/memory-at-rest.sh [program] [seconds]
#
# The program (default: the release build) starts in a throw-away home with the 7 widgets of a new
# user and rests for the given seconds (default 15). Then, for it and for the bare window: the
# resident and proportional set sizes, and the resident memory of each mapping, summed by what it maps
# (a library, the heap, anonymous memory, a font or an icon cache), largest first. Last, the program
# runs once more under heaptrack (for three times as long, as tracing slows its start) and the heap's
# largest holders at its peak are printed (needs heaptrack; left out without it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/release/bin/tessarine}"
seconds="${2:-15}"
[[ -x "$program" ]] || { echo "memory-at-rest: no program at $program (scripts/run builds the release)" >&2; exit 1; }
bare="${BARE_QT_WINDOW:-}"
if [[ -z "$bare" ]]; then
  for candidate in "$(dirname "$program")/../benchmarks/strip/tessarine_bare_qt_window" \
                   "$root"/build/*/benchmarks/strip/tessarine_bare_qt_window; do
    [[ -x "$candidate" ]] && { bare="$candidate"; break; }
  done
fi
[[ -x "$bare" ]] || { echo "memory-at-rest: no bare Qt window (build the target tessarine_bare_qt_window)" >&2; exit 1; }

source "$root/scripts/lib/workdir.sh"
use_workdir memory

mkfifo "$workdir/displayfd"
Xvfb -displayfd 9 -screen 0 1512x982x24 -nolisten tcp 9>"$workdir/displayfd" >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
number=""
read -r -t 15 number <"$workdir/displayfd" || { echo "memory-at-rest: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export HOME="$workdir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -p "$XDG_CONFIG_HOME/vantorel.Tessarine" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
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
command -v xcompmgr >/dev/null && { xcompmgr >"$workdir/xcompmgr.log" 2>&1 & pids+=($!); }

# The 7 widgets of a new user, in the first focus group.
ids='"pomodoro","timer","calendar","weather","clipboard","git","systemmonitor"'
groups='[{"id":"fg-work","name":"Work","widgetIds":['"$ids"']},{"id":"fg-focus","name":"Focus","widgetIds":[]},{"id":"fg-dev","name":"Dev","widgetIds":[]},{"id":"fg-personal","name":"Personal","widgetIds":[]},{"id":"fg-play","name":"Play","widgetIds":[]}]'
cat >"$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json" <<JSON
{"format":"vantorel.Tessarine.preferences","version":1,"values":{
 "focusGroups":{"data":"$(printf '%s' "$groups" | base64 -w0)"},
 "focusGroup.activeId":{"string":"fg-work"}}}
JSON
chmod 600 "$XDG_CONFIG_HOME/vantorel.Tessarine/preferences.json"

# Resident memory of a process's mappings summed by what they map, in MB, largest first.
breakdown() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; sub(".*/", "", name)
                              if (name ~ /^\[(heap|stack|anonymous)/) { } else if (name ~ /\.so/) { sub(/\.so.*/, ".so", name) } }
    /^Rss:/ { rss[name] += $2 }
    END { for (n in rss) if (rss[n] >= 256) printf "%8.1f MB  %s\n", rss[n] / 1024, n }' "/proc/$1/smaps" | sort -rn | head -40
}
# The same for two processes side by side, summed by why a mapping is there: RSS and PSS in MB of
# the program, then of the bare window. A library both map counts in its group for both.
by_reason() {
  awk '
    function reason(path, name) {
      if (path == "" || path ~ /^\[/) return "heap, stacks, anonymous"
      if (name ~ /^(tessarine|libtessarine_)/) return "own code (program, kit, widget modules)"
      if (name ~ /^(libcrypto|libssl|libQt6Network|libqopensslbackend|libqcertonlybackend|libkrb5|libkrb5support|libgssapi_krb5|libk5crypto|libproxy|libresolv|libcom_err|libkeyutils)\./)
        return "network and TLS (the weather over HTTPS)"
      if (name ~ /^(libqt6keychain|libsecret-1|libgio-2\.0|libgobject-2\.0|libgmodule-2\.0|libgcrypt|libgpg-error|libselinux|libmount|libblkid|libffi)\./)
        return "secret store (credentials read at start)"
      if (path ~ /\/imageformats\// || name ~ /^(libtiff|libwebp|libwebpmux|libwebpdemux|libjpeg|libmng|liblcms2|libLerc|libjbig|libdeflate)\./)
        return "image decoders"
      if (name ~ /^(libQt6Positioning|libqtposition_)/) return "location (the weather)"
      if (name ~ /^libical\./) return "calendar files"
      if (path ~ /\/(fonts|icons)\// || name ~ /\.(ttf|otf|pcf|cache)$/) return "fonts and icon caches"
      return "toolkit and system"
    }
    FNR == 1 { side = (FILENAME == ARGV[1]) ? 1 : 2 }
    /^[0-9a-f]+-[0-9a-f]+ / { path = (NF >= 6) ? $6 : ""; name = path; sub(".*/", "", name); why = reason(path, name) }
    /^Rss:/ { rss[why, side] += $2; seen[why] = 1 }
    /^Pss:/ { pss[why, side] += $2 }
    END { for (why in seen) printf "%7.1f %6.1f   %7.1f %6.1f   %s\n", rss[why, 1] / 1024, pss[why, 1] / 1024,
                                   rss[why, 2] / 1024, pss[why, 2] / 1024, why }' "/proc/$1/smaps" "/proc/$2/smaps" | sort -rn
}
report() {
  local label="$1" pid="$2"
  printf '%s: ' "$label"
  awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Anonymous:/ {a = $2} END {printf "RSS %.1f MB, PSS %.1f MB, anonymous %.1f MB\n", r / 1024, p / 1024, a / 1024}' "/proc/$pid/smaps_rollup"
  breakdown "$pid"
}

"$bare" >"$workdir/bare.log" 2>&1 &
bare_pid=$!
pids+=($bare_pid)
"$program" >"$workdir/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
sleep "$seconds"
report "default strip" "$program_pid"
echo
report "bare Qt window" "$bare_pid"
echo
echo "by why it is mapped (MB):"
echo "  strip RSS   PSS      bare RSS   PSS"
by_reason "$program_pid" "$bare_pid"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true

if command -v heaptrack >/dev/null; then
  echo
  heaptrack -o "$workdir/heap" "$program" >"$workdir/heaptrack.log" 2>&1 &
  tracked=$!
  pids+=($tracked)
  # Traced, the program starts several times slower: it is given three times as long.
  sleep $((3 * seconds))
  # The program runs as a child of heaptrack's script, beside the interpreter that writes the record:
  # stopping the program alone lets the record be finished.
  traced="$(pgrep -P "$tracked" -x "$(basename "$program")" || true)"
  [[ -n "$traced" ]] && kill -TERM $traced 2>/dev/null
  wait "$tracked" 2>/dev/null || true
  record="$(ls "$workdir"/heap*.zst "$workdir"/heap*.gz 2>/dev/null | head -1 || true)"
  if [[ -n "$record" ]]; then
    heaptrack_print --print-peaks 1 --print-allocators 0 --print-temporary 0 --print-leaks 0 \
      --print-histogram "" --peak-limit 15 --sub-peak-limit 3 "$record" >"$workdir/peaks.txt" 2>/dev/null || true
    echo "heap at its peak, largest holders (heaptrack): each allocating call, and under it its largest"
    echo "shares by the first frame in the program's own code (else the first frame):"
    grep -E '^peak heap|^total runtime' "$workdir/peaks.txt" || true
    awk '
      function share_done() {
        if (share != "" && shares <= 3) printf "      %9s  %s\n", share, (own != "" ? own : first)
        share = ""; own = ""; first = ""
      }
      /^[0-9.]+[KMGB]? peak memory consumed/ { share_done(); holder = $1; getline call; printf "%9s  %s\n", holder, call; shares = 0; next }
      /^[0-9.]+[KMGB]? consumed over/ { share_done(); shares++; share = $1; next }
      share != "" && /^    [^ ]/ { frame = $0; sub(/^ +/, "", frame); if (first == "") first = frame; next }
      share != "" && /^      in / && own == "" && /tessarine/ { own = frame }
      END { share_done() }' "$workdir/peaks.txt" | cut -c1-160 || true
  fi
fi
