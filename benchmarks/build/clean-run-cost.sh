#!/usr/bin/env bash
# What a fresh clone's test run costs: a clean Debug build and the whole test suite of one revision, on
# two cores, with no compiler cache, timed apart. Prints wall, user and system seconds for each half.
#
#   benchmarks/build/clean-run-cost.sh [REVISION] [CPUS]
#
# REVISION defaults to HEAD, CPUS to "0,1" (taskset's list). With TARGETS set (names of build targets),
# only those are built and no test runs: two revisions compared on the same part of the tree, in one run,
# when a whole clean run of the slower one would not fit. With LOAD_CPUS set (taskset's list, e.g.
# "2-7"), another checkout of the same revision is built over and over on those CPUs meanwhile (no
# compiler cache either), so the figures are those of a busy machine; without it, of whatever else runs.
# The checkout goes to a temporary folder that is removed at the end; the revision's own scripts/setup
# is not run (install the packages first). benchmarks/build/ci-under-load.sh runs the whole .ci/run so.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rev="${1:-HEAD}"
cpus="${2:-0,1}"
ncpu=$(( $(tr ',' '\n' <<<"$cpus" | wc -l) ))
[[ "$cpus" == *-* ]] && ncpu=$(( ${cpus#*-} - ${cpus%-*} + 1 ))

work="$(mktemp -d)"
load_pid=""
cleanup() {
  if [[ -n "$load_pid" ]]; then
    # A killed process's status is not a failure of the clean-up (set -e holds here too).
    kill -- "-$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
  fi
  git -C "$root" worktree remove --force "$work/src" >/dev/null 2>&1 || true
  git -C "$root" worktree remove --force "$work/load" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
git -C "$root" worktree add --detach "$work/src" "$rev" >/dev/null 2>&1 ||
  git clone -q --no-checkout "$root" "$work/src"
git -C "$work/src" checkout -q "$rev"
commit=$(git -C "$work/src" rev-parse --short HEAD)

# The build flags the revision's own scripts/test passes (the debug-info level), so each revision is
# measured as its own test run builds it.
mapfile -t flags < <(grep -o -- '-DCMAKE_CXX_FLAGS_DEBUG=[^ ]*' "$work/src/scripts/test" 2>/dev/null | head -n1 || true)

export CCACHE_DISABLE=1
timed() { # label, command...
  local label=$1; shift
  /usr/bin/time -f "$label wall %e s  user %U s  sys %S s  peak-rss %M KB" -o "$work/$label.time" \
    taskset -c "$cpus" "$@" >"$work/$label.log" 2>&1 || { tail -40 "$work/$label.log"; cat "$work/$label.time"; return 1; }
  cat "$work/$label.time"
}

load="none"
if [[ -n "${LOAD_CPUS:-}" ]]; then
  git -C "$root" worktree add --detach "$work/load" "$commit" >/dev/null 2>&1 ||
    git clone -q "$root" "$work/load"
  git -C "$work/load" checkout -q "$commit"
  cmake -S "$work/load" -B "$work/load/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  load_jobs=$(taskset -c "$LOAD_CPUS" nproc)
  setsid bash -c 'while :; do
      taskset -c "$1" cmake --build "$2" --parallel "$3" >/dev/null 2>&1
      cmake --build "$2" --target clean >/dev/null 2>&1
    done' load "$LOAD_CPUS" "$work/load/build" "$load_jobs" &
  load_pid=$!
  load="cmake --build -j$load_jobs of another checkout on CPUs $LOAD_CPUS"
  sleep 20
fi
echo "revision $commit on CPUs $cpus ($ncpu), no compiler cache, $(nproc --all) CPUs online, flags: ${flags[*]:-none}"
echo "load on the other CPUs: $load"
timed configure cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_BUILD_BENCHMARKS=ON \
  "${flags[@]}"
read -r -a targets <<<"${TARGETS:-}"
timed build cmake --build "$work/build" --parallel "$ncpu" ${targets[@]:+--target "${targets[@]}"}
echo "compiles: $(grep -c -- '-o .*\.o ' "$work/build/.ninja_log" 2>/dev/null || awk 'NR>1' "$work/build/.ninja_log" | wc -l) ninja steps $(awk 'NR>1' "$work/build/.ninja_log" | wc -l)"
echo "build folder: $(du -sh "$work/build" | cut -f1)"
cd "$work/build"
[[ ${#targets[@]} -gt 0 ]] && { echo "tests not run: only ${targets[*]} were built"; exit 0; }
timed tests ctest --parallel "$ncpu" --timeout 300 || true
grep -E 'tests passed|tests failed' "$work/tests.log" || true
