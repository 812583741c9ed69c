#!/usr/bin/env bash
# CI as it meets a busy developer machine, in one command: a fresh clone of REVISION runs `.ci/run` on
# two pinned cores with no compiler cache, while the other cores build another clone of the same
# revision over and over (`cmake --build -j6`, no cache either). Prints whether the run was green, the
# x11 tests it retried, its CPU cost with the build and the tests apart, and the load it met.
#
#   benchmarks/build/ci-under-load.sh [REVISION] [CI_CPUS] [LOAD_CPUS]
#
# REVISION defaults to main, CI_CPUS to "0,1", LOAD_CPUS to the other online CPUs. Both clones go to a
# temporary folder (TMPDIR) that is removed at the end; the full log of the CI run is kept as
# ci-under-load-<commit>.log in the current folder. The packages must be installed (scripts/setup).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rev="${1:-main}"
ci_cpus="${2:-0,1}"
online=$(nproc --all)
load_cpus="${3:-2-$((online - 1))}"
load_jobs=$(taskset -c "$load_cpus" nproc)

work="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-ci-load.XXXXXX")"
load_pid=""
sampler_pid=""
cleanup() {
  # Both helpers run in process groups of their own, so everything they started ends with them.
  [[ -n "$sampler_pid" ]] && { kill "$sampler_pid" 2>/dev/null || true; }
  if [[ -n "$load_pid" ]]; then
    # A killed process's status is not a failure of the clean-up (set -e holds here too).
    kill -- "-$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

git clone -q --no-hardlinks "$root" "$work/ci"
git -C "$work/ci" checkout -q "$rev"
commit=$(git -C "$work/ci" rev-parse --short HEAD)
git clone -q --no-hardlinks "$root" "$work/load"
git -C "$work/load" checkout -q "$commit"
log="$PWD/ci-under-load-$commit.log"

# The load: a Debug build of the other clone on the other cores, cleaned and started again until
# the CI run ends.
export CCACHE_DISABLE=1
cmake -S "$work/load" -B "$work/load/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
setsid bash -c 'while :; do
    taskset -c "$1" cmake --build "$2" --parallel "$3" >/dev/null 2>&1
    cmake --build "$2" --target clean >/dev/null 2>&1
  done' load "$load_cpus" "$work/load/build" "$load_jobs" &
load_pid=$!
# The load average every 30 s, to say what the run met.
setsid bash -c 'while :; do cut -d" " -f1 /proc/loadavg; sleep 30; done' >"$work/loadavg" &
sampler_pid=$!
sleep 20 # the load build under way before the run starts

echo "revision $commit: .ci/run on CPUs $ci_cpus, no compiler cache; load: cmake --build -j$load_jobs of" \
  "another clone on CPUs $load_cpus; $online CPUs online"
status=0
( cd "$work/ci" && CI=true /usr/bin/time -f "whole run: %e s wall, %U s user, %S s system" -o "$work/time" \
    taskset -c "$ci_cpus" bash .ci/run </dev/null ) >"$log" 2>&1 || status=$?

cat "$work/time"
grep -E '^cost of the ' "$log" | awk '!seen[$0]++' | grep . || echo "(the run printed no cost lines)"
user=$(grep -oE '[0-9.]+ s user' "$work/time" | cut -d' ' -f1)
sys=$(grep -oE '[0-9.]+ s system' "$work/time" | cut -d' ' -f1)
awk -v u="$user" -v s="$sys" 'BEGIN { printf "CPU cost of the whole run: %.1f CPU-minutes\n", (u + s) / 60 }'
if grep -q "These x11 tests failed once and passed on their retry:" "$log"; then
  sed -n '/These x11 tests failed once and passed on their retry:/,/^[^ ]/p' "$log" | grep '^  \|retry:'
else
  grep -h "No x11 test needed a retry." "$log" || true
fi
grep -E 'tests passed|tests failed' "$log" || true
grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)' "$log" || true
awk '{ n++; t += $1; if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
     END { if (n) printf "load average (1 min) during the run: min %.1f, mean %.1f, max %.1f over %d samples\n", min, t / n, max, n }' \
  "$work/loadavg"
if [[ $status -eq 0 ]]; then
  echo "GREEN: .ci/run exited 0 (log: $log)"
else
  echo "RED: .ci/run exited $status (log: $log)"
fi
exit "$status"
