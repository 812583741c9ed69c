#!/usr/bin/env bash
# What the clipboard history costs in memory: the program's resident memory with the clipboard on the
# strip, before and after 20 noisy 1080p pictures are copied one after another (PNG that does not
# compress, about 6 MB each), and after two noisy 4K ones (about 25 MB each), beside a bare Qt program
# that reads every one of the same copies and keeps none (benchmarks/desk/tessarine_clipboard_peer),
# in the same run. Copies are made with xclip, as a screenshot tool hands them over.
#
#   benchmarks/desk/clipboard-memory.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/test (it needs bin/tessarine and benchmarks/desk/tessarine_clipboard_peer).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/test}"
program="$build/bin/tessarine"
peer="$build/benchmarks/desk/tessarine_clipboard_peer"
[[ -x "$program" && -x "$peer" ]] || { echo "clipboard-memory: build tessarine and tessarine_clipboard_peer in $build" >&2; exit 2; }
command -v xclip >/dev/null || { echo "clipboard-memory: needs xclip" >&2; exit 2; }
# Three stages: a private X server, then a throw-away home, then a session bus started in that home
# (the services it starts keep their files there), where the measurement runs.
case "${CLIPBOARD_MEMORY_STAGE:-}" in
  "")
    CLIPBOARD_MEMORY_STAGE=home exec "$root/tests/support/run-x11" "$0" "$build" ;;
  home)
    source "$root/scripts/lib/workdir.sh"
    source "$root/scripts/lib/strip-home.sh"
    use_workdir clipboard-memory
    home_with "$workdir/home" clipboard
    export HOME="$workdir/home" CLIPBOARD_MEMORY_WORKDIR="$workdir"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    CLIPBOARD_MEMORY_STAGE=measure dbus-run-session -- "$0" "$build"
    exit ;;
esac
workdir="$CLIPBOARD_MEMORY_WORKDIR"
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done' EXIT

for i in $(seq 1 20); do "$peer" --noise 1920 1080 "$i" "$workdir/hd-$i.png"; done
for i in 1 2; do "$peer" --noise 3840 2160 "$((100 + i))" "$workdir/uhd-$i.png"; done

"$program" >"$workdir/program.log" 2>&1 &
pids+=($!)
program_pid=$!
"$peer" >"$workdir/peer.log" 2>&1 &
pids+=($!)
peer_pid=$!
sleep 5

rss() { awk '/^VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
peak() { awk '/^VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
declare -A at
mark() { at[$1,program]="$(rss "$program_pid")"; at[$1,peer]="$(rss "$peer_pid")"; }
# Copies one picture and waits until the peer has read it (the program reads it in the same moments),
# then a little longer, so the program's reading and keeping are done before the next copy.
copies=0
copy() {
  xclip -selection clipboard -t image/png -i "$1"
  copies=$((copies + 1))
  for _ in $(seq 1 300); do
    [[ "$(grep -c '^read' "$workdir/peer.log" || true)" -ge "$copies" ]] && break
    sleep 0.1
  done
  sleep 1.5
}

mark start
for i in $(seq 1 20); do copy "$workdir/hd-$i.png"; done
sleep 3
mark "20 x 1080p"
for i in 1 2; do copy "$workdir/uhd-$i.png"; done
sleep 3
mark "+ 2 x 4K"

printf 'Resident memory, MiB (%s copies; load %s)\n' "$copies" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %10s %12s %10s\n' "" "start" "20 x 1080p" "+ 2 x 4K"
for who in program peer; do
  printf '%-28s %10s %12s %10s\n' "$([[ $who == program ]] && echo "tessarine (clipboard)" || echo "bare Qt reader (peer)")" \
    "${at[start,$who]}" "${at["20 x 1080p",$who]}" "${at["+ 2 x 4K",$who]}"
done
printf '%-28s %10s\n' "tessarine peak (VmHWM)" "$(peak "$program_pid")"
