#!/usr/bin/env bash
# Every option `tessarine --help` lists is described in its manual page, and every option the page
# describes is one --help lists.
#   tests/package/man-pages-match-help.sh <tessarine program> <tessarine.1>
set -euo pipefail
program="$1"
page="$2"
options() { grep -oE -- '(^|[ ,"])--?[a-z?][a-z-]*' | sed 's/^[ ,"]*//' | sort -u; }

from_help="$("$program" --help | options)"
# The tags of the page's OPTIONS section (the line after each .TP), with each \- read as a dash.
from_page="$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$page" | sed -n '/^\.TP/{n;p}' | sed 's/\\-/-/g' | options)"

status=0
missing="$(comm -23 <(echo "$from_help") <(echo "$from_page"))"
extra="$(comm -13 <(echo "$from_help") <(echo "$from_page"))"
[[ -z "$missing" ]] || { echo "$page does not describe: $missing" >&2; status=1; }
[[ -z "$extra" ]] || { echo "$page describes what --help does not list: $extra" >&2; status=1; }
[[ $status -ne 0 ]] || echo "$page describes the $(wc -l <<<"$from_help") options of --help"
exit $status
