#!/usr/bin/env bash
# How the whole program bears hostile input: for each row of the hostile-input table (odd preference
# files, FIFOs and huge pictures in a previewed folder, a 100,000-file folder, thousands of focus
# groups on the configure window's page, dripping and flooding servers, a huge clipboard, a hanging
# git, palette queries listing applications whose icons are SVGs of megabytes, FIFOs named like
# documents in every folder the program reads, a 7.3 MB weather answer, a player's 2 MB title, a
# 330 KB to-do ticked on the strip) the longest wait for the main thread's answer on the
# single-instance socket and the growth of resident memory. The row "nothing hostile" is the same
# program and probe with ordinary input, run in the same pass: the baseline every other row is read
# against.
#
# On a quiet machine every answer comes within 250 ms: a row past it is marked "over". The test itself
# only holds the program to no stall of its own near the freezes it guards against, which a loaded
# machine cannot fake; this quiet-machine bound is the figure, so run it with nothing else busy.
#
#   benchmarks/app/hostile-inputs.sh [BUILD_DIR] [REPETITIONS] [ROWS]
#
# BUILD_DIR defaults to build/dev (it needs tessarine and tessarine_app_hostile_input_tests built);
# REPETITIONS (default 1) runs the table that many times and reports each row's worst figures; ROWS (a
# gtest filter, default every row) runs only some, e.g. 'Table/*/NothingHostile:Table/*/Git*' for the
# git rows beside the baseline; it picks the text-field program's cases too, e.g. 'Areas/*' for the walks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/dev}"
repetitions="${2:-1}"
rows="${3:-*}"
binary="$(find "$build" -type f -name tessarine_app_hostile_input_tests -perm -u+x | head -n1)"
[[ -n "$binary" ]] || { echo "hostile-inputs: build tessarine_app_hostile_input_tests in $build first" >&2; exit 2; }

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
# Test failures are figures too (a frozen row is what this measures), so the run's status is ignored.
# A private session bus: the music player row offers its player there.
"$root/tests/support/run-x11" "$root/tests/support/run-dbus" "$binary" --gtest_repeat="$repetitions" --gtest_brief=1 \
  --gtest_filter="$rows" >"$out" 2>&1 || true

echo "Hostile input, one program start per row; probe every 50 ms on the single-instance socket."
echo "stall = longest wait for an answer after the strip showed; own = the same less the main thread's waits"
echo "for a CPU; rss = resident memory, MiB."
awk -F' [|] ' '
  /^hostile-input: / {
    name = substr($1, 16)
    for (i = 2; i <= NF; i++) { split($i, kv, " "); v[kv[1]] = kv[2] }
    if (!(name in seen)) { order[++n] = name; seen[name] = 1 }
    stall[name] = (v["longest-stall-ms"] > stall[name]) ? v["longest-stall-ms"] : stall[name]
    own[name] = (v["own-stall-ms"] > own[name]) ? v["own-stall-ms"] : own[name]
    growth = (v["rss-peak-kib"] - v["rss-start-kib"]) / 1024
    if (!(name in grow) || growth > grow[name]) grow[name] = growth
    if (v["rss-high-water-kib"] / 1024 > hw[name]) hw[name] = v["rss-high-water-kib"] / 1024
    if (v["unanswered"] > lost[name]) lost[name] = v["unanswered"]
    if (v["longest-log-line"] > logl[name]) logl[name] = v["longest-log-line"]
  }
  END {
    if (n == 0) { print "no figures: the test binary printed no hostile-input lines (or ROWS picked none)"; exit 0 }
    base = "nothing hostile"
    bound = 250
    printf "%-58s %9s %9s %9s %11s %11s %9s %9s\n", "input", "stall ms", "own ms", "vs base", "rss growth", "vs base",
           "peak rss", "log line"
    for (i = 1; i <= n; i++) {
      r = order[i]
      printf "%-58s %9d %9d %+9d %11.1f %+11.1f %9.1f %9d%s%s\n", r, stall[r], own[r], stall[r] - stall[base], grow[r],
             grow[r] - grow[base], hw[r], logl[r], (stall[r] > bound ? "  over " bound " ms" : ""),
             (lost[r] > 0 ? "  (" lost[r] " probes unanswered)" : "")
      if (stall[r] > bound) over++
    }
    printf "%d of %d rows over the quiet-machine bound of %d ms (load average when done: %s)\n", over, n, bound, load
  }' load="$(cut -d' ' -f1-3 /proc/loadavg)" "$out"
grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$out" | sort -u || true

# --- Pastes and drops from real GTK programs ------------------------------------------------------
# An 18 MB text pasted into the quick note from a GTK clipboard owner, 300 files dragged from a GTK
# window onto the share zone, and 5,000 files of a long-named folder (600 KB of addresses) dragged across
# the strip and dropped on each place that takes them (tessarine_app_paste_drop_tests, built in the same
# BUILD_DIR). Same probe, same figures: own = the main thread's own longest stall, rss = resident memory.
paste_drop="$(find "$build" -type f -name tessarine_app_paste_drop_tests -perm -u+x | head -n1)"
if [[ -z "$paste_drop" ]]; then
  echo "hostile-inputs: build tessarine_app_paste_drop_tests in $build for the paste and drop rows" >&2
else
  paste_out="$(mktemp)"
  trap 'rm -f "$out" "$paste_out"' EXIT
  "$root/tests/support/run-x11" "$paste_drop" --gtest_repeat="$repetitions" --gtest_brief=1 \
    --gtest_filter='*Pasted*:*ThreeHundredFiles*:*FiveThousandFiles*' >"$paste_out" 2>&1 || true
  echo
  echo "Pastes and drops from GTK programs; probe every 50 ms on the single-instance socket."
  awk -F' [|] ' '
    /^hostile-input: / {
      name = substr($1, 16)
      for (i = 2; i <= NF; i++) { split($i, kv, " "); v[kv[1]] = kv[2] }
      if (!(name in seen)) { order[++n] = name; seen[name] = 1 }
      if (v["longest-stall-ms"] > stall[name]) stall[name] = v["longest-stall-ms"]
      if (v["own-stall-ms"] > own[name]) own[name] = v["own-stall-ms"]
      if (v["rss-peak-kib"] / 1024 > peak[name]) peak[name] = v["rss-peak-kib"] / 1024
      if (v["rss-high-water-kib"] / 1024 > hw[name]) hw[name] = v["rss-high-water-kib"] / 1024
      if (v["unanswered"] > lost[name]) lost[name] = v["unanswered"]
    }
    END {
      if (n == 0) { print "no figures: the paste and drop program printed no hostile-input lines"; exit 0 }
      printf "%-58s %9s %9s %12s %12s\n", "input", "stall ms", "own ms", "rss MiB", "peak rss"
      for (i = 1; i <= n; i++) {
        r = order[i]
        printf "%-58s %9d %9d %12.1f %12.1f%s%s\n", r, stall[r], own[r], peak[r], hw[r],
               (stall[r] > 250 ? "  over 250 ms" : ""), (lost[r] > 0 ? "  (" lost[r] " probes unanswered)" : "")
      }
    }' "$paste_out"
  grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$paste_out" | sort -u || true
fi

# --- Text fields and growing lists -----------------------------------------------------------------
# An 18 MB text held by a GTK program on the clipboard and in the primary selection, pasted into every
# text field a walk over the accessibility tree finds (popovers, palette, configure pages, feedback form)
# by Control-V, middle click and the context menu's Paste; and the configure window's to-dos page with
# 2,000 of the user's tasks, opened and polled (tessarine_app_text_field_tests, built in BUILD_DIR).
# The table's cases by name, then the worst of every field the walk met.
text_fields="$(find "$build" -type f -name tessarine_app_text_field_tests -perm -u+x | head -n1)"
if [[ -z "$text_fields" ]]; then
  echo "hostile-inputs: build tessarine_app_text_field_tests in $build for the text field and list rows" >&2
else
  fields_out="$(mktemp)"
  trap 'rm -f "$out" "${paste_out:-}" "${fields_out:-}" "${pictures_out:-}"' EXIT
  for ((i = 0; i < repetitions; i++)); do
    "$root/tests/support/run-x11" dbus-run-session -- "$text_fields" --gtest_brief=1 --gtest_also_run_disabled_tests --gtest_filter="$rows" >>"$fields_out" 2>&1 || true
  done
  echo
  echo "Text fields and growing lists; probe every 50 ms on the single-instance socket."
  awk -F' [|] ' '
    /^hostile-input: / {
      name = substr($1, 16)
      for (i = 2; i <= NF; i++) { split($i, kv, " "); v[kv[1]] = kv[2] }
      row = ""
      if (name ~ /^18 MB by control-v into popover Emoji/) row = "18 MB Control-V into the emoji gallery search field"
      else if (name ~ /^18 MB by control-v into popover Maps/) row = "18 MB Control-V into the maps field"
      else if (name ~ /^18 MB by control-v into popover Web Search/) row = "18 MB Control-V into the web search field"
      else if (name ~ /^18 MB by middle-click into popover Notes/) row = "18 MB middle click into the quick note field"
      else if (name ~ /^18 MB by context-menu into popover Notes/) row = "18 MB context-menu Paste into the quick note field"
      else if (name ~ /^18 MB by control-v into configure Notes/) row = "18 MB Control-V into the Notes page field"
      else if (name ~ /^18 MB by control-v into palette/) row = "18 MB Control-V into the Commands field"
      else if (name ~ /^to-dos page/ || name ~ /^walking/) row = name
      if (name ~ /^18 MB by /) row2 = "every field by " substr(name, 10, index(substr(name, 10), " ") - 1)
      else row2 = ""
      for (k = 1; k <= 2; k++) {
        r = (k == 1) ? row : row2
        if (r == "") continue
        if (!(r in seen)) { order[++n] = r; seen[r] = 1 }
        if (v["longest-stall-ms"] > stall[r]) stall[r] = v["longest-stall-ms"]
        if (v["own-stall-ms"] > own[r]) { own[r] = v["own-stall-ms"]; if (k == 2) worst[r] = name }
        if (v["rss-peak-kib"] / 1024 > peak[r]) peak[r] = v["rss-peak-kib"] / 1024
        if (v["unanswered"] > lost[r]) lost[r] = v["unanswered"]
      }
    }
    END {
      if (n == 0) { print "no figures: the text field program printed no hostile-input lines"; exit 0 }
      printf "%-62s %9s %9s %12s\n", "input", "stall ms", "own ms", "rss MiB"
      for (i = 1; i <= n; i++) {
        r = order[i]
        printf "%-62s %9d %9d %12.1f%s%s\n", r, stall[r], own[r], peak[r], (own[r] > 50 ? "  over 50 ms" : ""),
               (lost[r] > 0 ? "  (" lost[r] " probes unanswered)" : "")
        if (r in worst) printf "    worst: %s\n", worst[r]
      }
    }' "$fields_out"
  grep -E '^walk: ' "$fields_out" | sort -u | head -n 20 || true
  # The walks' slowest steps: what led up to the named line (closing a view, opening the next, reading it).
  grep -E '^walk step: ' "$fields_out" | sort -t' ' -k4 -n -r | head -n 8 || true
  grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$fields_out" | sort -u || true
fi

# --- Pictures shown where the program shows them, and a drop on the drop zone -----------------------
# A camera's 24-megapixel photo as a quick-actions application's icon and a desktop entry whose Icon= is
# a 5000 x 5000 PNG (six switches to that program each), the configure window's Actions page listing
# both, the Actions page listing applications whose entries name SVGs of 10.9 and 1.1 MB by theme name, a mood whose picture is damaged (its popover opened three times), a camera's finest 28 MB photo
# attached to the feedback form, 300 files dragged from a GTK window onto the drop zone, and a push to
# a remote whose hook prints 50 MB (tessarine_app_picture_tests, built in the same BUILD_DIR; it steers
# the program over the accessibility bus, so it runs on a session bus of its own). Same probe, same
# figures.
pictures_program="$(find "$build" -type f -name tessarine_app_picture_tests -perm -u+x | head -n1)"
if [[ -z "$pictures_program" ]]; then
  echo "hostile-inputs: build tessarine_app_picture_tests in $build for the picture and drop-zone rows" >&2
else
  pictures_out="$(mktemp)"
  trap 'rm -f "$out" "${paste_out:-}" "${fields_out:-}" "${pictures_out:-}"' EXIT
  "$root/tests/support/run-x11" "$root/tests/support/run-dbus" "$pictures_program" --gtest_repeat="$repetitions" \
    --gtest_brief=1 >"$pictures_out" 2>&1 || true
  echo
  echo "Pictures shown by the program and a drop on the drop zone; probe every 50 ms on the single-instance socket."
  awk -F' [|] ' '
    /^hostile-input: / {
      name = substr($1, 16)
      for (i = 2; i <= NF; i++) { split($i, kv, " "); v[kv[1]] = kv[2] }
      if (!(name in seen)) { order[++n] = name; seen[name] = 1 }
      if (v["longest-stall-ms"] > stall[name]) stall[name] = v["longest-stall-ms"]
      if (v["own-stall-ms"] > own[name]) own[name] = v["own-stall-ms"]
      if (v["rss-peak-kib"] / 1024 > peak[name]) peak[name] = v["rss-peak-kib"] / 1024
      if (v["rss-high-water-kib"] / 1024 > hw[name]) hw[name] = v["rss-high-water-kib"] / 1024
      if (v["rss-start-kib"] / 1024 > start[name]) start[name] = v["rss-start-kib"] / 1024
      if (v["rss-end-kib"] / 1024 > end[name]) end[name] = v["rss-end-kib"] / 1024
      if (v["unanswered"] > lost[name]) lost[name] = v["unanswered"]
    }
    END {
      if (n == 0) { print "no figures: the picture program printed no hostile-input lines"; exit 0 }
      printf "%-72s %9s %9s %12s %12s %12s %12s\n", "input", "stall ms", "own ms", "rss MiB", "peak rss", "rss before",
             "rss after"
      for (i = 1; i <= n; i++) {
        r = order[i]
        printf "%-72s %9d %9d %12.1f %12.1f %12.1f %12.1f%s%s\n", r, stall[r], own[r], peak[r], hw[r], start[r], end[r],
               (own[r] > 50 ? "  own over 50 ms" : ""), (lost[r] > 0 ? "  (" lost[r] " probes unanswered)" : "")
      }
    }' "$pictures_out"
  grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$pictures_out" | sort -u || true
fi

# --- Pictures another program copies: a bare Qt reader beside the program --------------------------
# The picture rows above are what Tessarine's main thread bears while it records a picture xclip
# offers. Beside them, what a bare Qt program's main thread spends reading the same clipboard's picture
# the toolkit's way (QClipboard's data, hasImage, imageData), start to end: the cost that program pays
# and Tessarine moves to its workers. The pictures are the ones the table made under BUILD_DIR.
# The main thread's own CPU time over each picture row's watch, beside the row without hostile input: a
# picture decoded or encoded on it, or panels rebuilt at every desktop switch, shows here.
echo
echo "Main thread CPU time over the row's watch (the same length for every row), ms:"
awk -F' [|] ' '
  /^hostile-input: / {
    name = substr($1, 16)
    for (i = 2; i <= NF; i++) { split($i, kv, " "); if (kv[1] == "main-cpu-ms") cpu = kv[2] }
    if (name == "nothing hostile" || name ~ /photo|PNG|screenshot|overlay/)
      if (!(name in worst) || cpu > worst[name]) { if (!(name in worst)) order[++n] = name; worst[name] = cpu }
  }
  END { for (i = 1; i <= n; i++) printf "%-58s %9d\n", order[i], worst[order[i]] }' "$out"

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
grep '^hostile-input-says: ' "$out" | sed 's/^hostile-input-says: /  /' | sort -u || echo "  (no lines)"
program="$(find "$build" -type f -name tessarine -perm -u+x | head -n1)"
if [[ -n "$program" ]]; then
  echo "Damaged preferences file, read over AT-SPI and from the notification service:"
  "$root/tests/support/run-x11" dbus-run-session -- /usr/bin/python3 "$root/tests/app/stored_notice_check.py" \
    "$program" 2>&1 | sed 's/^/  /' || true
fi
