#!/usr/bin/env bash
# How the whole program bears hostile input, this tree's program beside an earlier revision's, in one
# run under the same load. Each row of the hostile-input table starts the program and hands it one
# input: odd preference files, FIFOs and huge pictures in a previewed folder, a 100,000-file folder,
# thousands of focus groups on the configure window's page, dripping and flooding servers, a huge
# clipboard, a hanging git, palette queries listing applications whose icons are SVGs of megabytes
# named by theme name, FIFOs named like documents and pictures in every folder the program reads, a
# 7.3 MB weather answer, a player's 2 MB title, a 330 KB to-do reading like markup; 18 MB pasted into
# every text field a walk finds; 5,000 files dragged over and dropped on every place of the strip, its
# popovers and the configure window's pages that takes them; the to-dos page with 2,000 tasks; photos
# and heavy theme icons where the program shows pictures (the Actions page among them); on the
# configure window's pages, 300 emoji pasted into the Emoji page's field to hide them, two favourites
# picked from a 24 MB address book of 2,500 cards with photos (benchmarks/contacts/make-address-book.py
# writes it), and a to-do whose title names a 6000 x 6000 PNG in <img>, hovered. For each row:
# the longest wait for the main thread's answer on the single-instance socket less the main thread's
# waits for a CPU ("own"), and the resident memory after the row (the highest sample during the row's
# watch where the row does not say its end). The row "nothing hostile" is the baseline the others are
# read against.
#
# Goal: every row under 50 ms of own stall on a quiet machine; a row past it is marked. The tests
# themselves only hold the program to no freeze (seconds), which a loaded machine cannot fake; this
# figure is the one to read, so run it with nothing else busy, and say the load when quoting it.
#
#   benchmarks/app/hostile-inputs.sh [BUILD_DIR] [REPETITIONS] [ROWS]
#
# BUILD_DIR (default build/dev) holds the test programs (tessarine_app_hostile_input_tests,
# tessarine_app_paste_drop_tests, tessarine_app_text_field_tests, tessarine_app_drag_walk_tests,
# tessarine_app_picture_tests); they drive whichever program they are given. REPETITIONS (default 1)
# runs each that many times and keeps each row's worst figures; ROWS (a gtest filter, default every
# row) runs only some, e.g. 'Table/*/NothingHostile:Areas/*'.
#
# The programs compared, both optimised builds:
#   HOSTILE_PROGRAM    this tree's (default: BUILD_DIR/../release/bin/tessarine, built there when
#                      missing);
#   HOSTILE_BASELINE   the revision it is read against (default a940cce), built in a clone of its own
#                      under BUILD_DIR/baseline-REVISION once and kept; HOSTILE_BASELINE=none skips it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Absolute: the rows start the programs from a home of their own, where a relative path finds nothing.
build="$(realpath -m "${1:-$root/build/dev}")"
repetitions="${2:-1}"
rows="${3:-*}"
baseline_revision="${HOSTILE_BASELINE:-a940cce}"

find_test() { find "$build" -type f -name "$1" -perm -u+x | head -n1; }

# An optimised program of the sources in $1, built in $2 unless it is there already.
release_program() {
  local sources="$1" into="$2"
  if [[ ! -x "$into/bin/tessarine" ]]; then
    echo "hostile-inputs: building the optimised program of $sources in $into" >&2
    cmake -S "$sources" -B "$into" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARINE_BUILD_TESTS=OFF \
      -DTESSARINE_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$into" --parallel "${JOBS:-2}" >&2
  fi
  echo "$into/bin/tessarine"
}

this_program="${HOSTILE_PROGRAM:-}"
[[ -n "$this_program" ]] || this_program="$(release_program "$root" "$(dirname "$build")/release")"
programs=("$this_program")
labels=("this tree")
if [[ "$baseline_revision" != none ]]; then
  clone="$build/baseline-$baseline_revision"
  if [[ ! -d "$clone/src" ]]; then
    git clone -q --no-checkout "$root" "$clone/src"
    git -C "$clone/src" checkout -q "$baseline_revision"
  fi
  programs+=("$(release_program "$clone/src" "$clone/build")")
  labels+=("$baseline_revision")
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs one test program against each program in turn; its output for program N goes to $work/NAME.N.
run_each() {
  local name="$1" filter="$2"
  shift 2
  local binary
  binary="$(find_test "$name")"
  if [[ -z "$binary" ]]; then
    echo "hostile-inputs: build $name in $build for its rows" >&2
    return
  fi
  for n in "${!programs[@]}"; do
    for ((i = 0; i < repetitions; i++)); do
      # Test failures are figures too (a frozen row is what this measures): the status is ignored.
      TESSARINE_PROGRAM_UNDER_TEST="${programs[$n]}" "$@" "$binary" --gtest_brief=1 \
        --gtest_also_run_disabled_tests --gtest_filter="$filter" >>"$work/$name.$n" 2>&1 || true
    done
  done
}

x11="$root/tests/support/run-x11"
bus="$root/tests/support/run-dbus"
# A private session bus: the music player row offers its player there; the walks read the program's
# accessibility tree over it.
run_each tessarine_app_hostile_input_tests "$rows" "$x11" "$bus"
run_each tessarine_app_paste_drop_tests "$rows" "$x11"
run_each tessarine_app_text_field_tests "$rows" "$x11" "$bus"
run_each tessarine_app_drag_walk_tests "$rows" "$x11" "$bus"
run_each tessarine_app_picture_tests "$rows" "$x11" "$bus"

# Every "hostile-input:" line of one program's runs, as "ROW<tab>OWN-MS<tab>STALL-MS<tab>RSS-KIB<tab>
# UNANSWERED". An 18 MB paste is one line per field and route: the table keeps the named fields of the
# paste case and the worst of every field by each route.
figures() {
  cat "$work"/*."$1" 2>/dev/null | awk -F' [|] ' '
    /^hostile-input: / {
      name = substr($1, 16)
      delete v
      for (i = 2; i <= NF; i++) { split($i, kv, " "); v[kv[1]] = kv[2] }
      rss = ("rss-end-kib" in v) ? v["rss-end-kib"] : v["rss-peak-kib"]
      if (name ~ /^18 MB by /) {
        row = ""
        if (name ~ /^18 MB by control-v into popover Emoji/) row = "18 MB Control-V into the emoji gallery search field"
        else if (name ~ /^18 MB by control-v into popover Maps/) row = "18 MB Control-V into the maps field"
        else if (name ~ /^18 MB by control-v into popover Web Search/) row = "18 MB Control-V into the web search field"
        else if (name ~ /^18 MB by middle-click into popover Notes/) row = "18 MB middle click into the quick note field"
        else if (name ~ /^18 MB by context-menu into popover Notes/) row = "18 MB context-menu Paste into the quick note field"
        else if (name ~ /^18 MB by control-v into configure Notes/) row = "18 MB Control-V into the Notes page field"
        else if (name ~ /^18 MB by control-v into palette/) row = "18 MB Control-V into the Commands field"
        if (row != "") print row "\t" v["own-stall-ms"] "\t" v["longest-stall-ms"] "\t" rss "\t" v["unanswered"]
        split(substr(name, 10), route, " ")
        name = "18 MB into every text field by " route[1]
      }
      print name "\t" v["own-stall-ms"] "\t" v["longest-stall-ms"] "\t" rss "\t" v["unanswered"]
    }'
}

for n in "${!programs[@]}"; do figures "$n" >"$work/figures.$n"; done
echo "Hostile input; probe every 50 ms on the single-instance socket. own = the main thread's longest stall"
echo "less its waits for a CPU, ms; rss = resident memory after the row, MiB. Worst of $repetitions run(s)."
for n in "${!programs[@]}"; do echo "  ${labels[$n]}: ${programs[$n]}"; done
awk -F'\t' -v count="${#programs[@]}" -v first="${labels[0]}" -v second="${labels[1]:-}" '
  {
    file = substr(FILENAME, index(FILENAME, "figures.") + 8) + 1
    r = $1
    if (!(r in seen)) { order[++n] = r; seen[r] = 1 }
    key = r SUBSEP file
    if (!(key in own) || $2 + 0 > own[key]) own[key] = $2 + 0
    if (!(key in stall) || $3 + 0 > stall[key]) stall[key] = $3 + 0
    if (!(key in rss) || $4 / 1024 > rss[key]) rss[key] = $4 / 1024
    if ($5 + 0 > lost[key]) lost[key] = $5 + 0
  }
  END {
    if (n == 0) { print "no figures: the test programs printed no hostile-input lines (or ROWS picked none)"; exit 0 }
    printf "%-70s %10s %9s", "input", "own ms", "rss MiB"
    if (count > 1) printf " %10s %9s", "own ms", "rss MiB"
    printf "\n%-70s %20s", "", first
    if (count > 1) printf " %20s", second
    printf "\n"
    for (i = 1; i <= n; i++) {
      r = order[i]
      line = sprintf("%-70s", substr(r, 1, 70))
      for (f = 1; f <= count; f++) {
        key = r SUBSEP f
        line = line ((key in own) ? sprintf(" %10d %9.1f", own[key], rss[key]) : sprintf(" %10s %9s", "-", "-"))
      }
      key = r SUBSEP 1
      if ((key in own) && own[key] > 50) { line = line "  over 50 ms"; over++ }
      if (lost[key] > 0) line = line "  (" lost[key] " probes unanswered)"
      print line
    }
    printf "%d of %d rows of %s over 50 ms of own stall (load average when done: %s)\n", over, n, first, load
  }' load="$(cut -d' ' -f1-3 /proc/loadavg)" "$work"/figures.*
for n in "${!programs[@]}"; do
  echo "Test results with ${labels[$n]}:"
  cat "$work"/*."$n" 2>/dev/null | grep -E '^\[  (FAILED|PASSED|SKIPPED) ' | sort | uniq -c || true
done
# Where the walks met their worst (this tree's program).
cat "$work"/*.0 2>/dev/null | grep -E '^(walk|drag walk|walk step): ' | sort -u | head -n 40 || true

# --- Pictures another program copies: a bare Qt reader beside the program --------------------------
# The picture rows above are what Tessarine's main thread bears while it records a picture xclip
# offers. Beside them, what a bare Qt program's main thread spends reading the same clipboard's picture
# the toolkit's way (QClipboard's data, hasImage, imageData), start to end: the cost that program pays
# and Tessarine moves to its workers. The pictures are the ones the table made under BUILD_DIR.
# The main thread's own CPU time over each picture row's watch, beside the row without hostile input: a
# picture decoded or encoded on it, or panels rebuilt at every desktop switch, shows here.
if [[ -f "$work/tessarine_app_hostile_input_tests.0" ]]; then
echo
echo "Main thread CPU time over the row's watch (the same length for every row), ms:"
awk -F' [|] ' '
  /^hostile-input: / {
    name = substr($1, 16)
    for (i = 2; i <= NF; i++) { split($i, kv, " "); if (kv[1] == "main-cpu-ms") cpu = kv[2] }
    if (name == "nothing hostile" || name ~ /photo|PNG|screenshot|overlay/)
      if (!(name in worst) || cpu > worst[name]) { if (!(name in worst)) order[++n] = name; worst[name] = cpu }
  }
  END { for (i = 1; i <= n; i++) printf "%-58s %9d\n", order[i], worst[order[i]] }' "$work/tessarine_app_hostile_input_tests.0"
fi

owner="$(find "$build" -type f -name tessarine_clipboard_owner -perm -u+x | head -n1)"
pictures="$build/made-pictures"
if [[ -n "$owner" && -d "$pictures" ]]; then
  echo
  echo "A bare Qt clipboard reader (tessarine_clipboard_owner --dump) on the same pictures, whole run in ms:"
  "$root/tests/support/run-x11" bash -c '
    owner="$1"; pictures="$2"
    for row in "camera-photo-6000x4000-grain.jpg image/jpeg" "one-colour-19000x19000.png image/png" \
               "page-screenshot-1920x20000.png image/png"; do
      set -- $row
      [[ -f "$pictures/$1" ]] || { printf "%-58s %9s\n" "$1" "not made"; continue; }
      xclip -quiet -selection clipboard -t "$2" -i "$pictures/$1" 2>/dev/null &
      xclip_pid=$!
      sleep 1
      start=$(date +%s%N)
      "$owner" --dump >/dev/null 2>&1
      end=$(date +%s%N)
      kill "$xclip_pid" 2>/dev/null; wait "$xclip_pid" 2>/dev/null
      printf "%-58s %9d\n" "$1 as $2" $(( (end - start) / 1000000 ))
    done' reader "$owner" "$pictures"
fi

# --- What the user stored -------------------------------------------------------------------------
# The "Stored" rows above (a calendar nested 400,000 levels deep, a damaged preferences file) start the
# program like the others; here is what it said about each (once, naming the file), and the damaged
# file's notice read over AT-SPI off the strip and the configure window, and from the notification
# service.
echo
echo "What the user stored: what the program said about the file"
cat "$work/tessarine_app_hostile_input_tests.0" 2>/dev/null | grep '^hostile-input-says: ' | sed 's/^hostile-input-says: /  /' | sort -u || echo "  (no lines)"
program="$this_program"
if [[ -x "$program" ]]; then
  echo "Damaged preferences file, read over AT-SPI and from the notification service:"
  "$root/tests/support/run-x11" dbus-run-session -- /usr/bin/python3 "$root/tests/app/stored_notice_check.py" \
    "$program" 2>&1 | sed 's/^/  /' || true
fi
