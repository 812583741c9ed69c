#!/usr/bin/env python3
"""Finds item views whose scrolls ask the display where the pointer is.

The toolkit's item views (lists, trees, tables) ask the X server where the pointer is, a round trip, at
every step of a scroll (each key that moves the current row, each scrollTo, each wheel notch, each
resize that moves the rows). strip::HoverKeptView (strip/HoverKeptView.h) takes the row under the
pointer from the pointer's own last event instead. This names every place that derives from, or makes,
a toolkit item view directly; a view with a scroll handler of its own is listed below with its reason.

  check_pointer_scrolls.py SRC_DIR                 checks the tree, exits 1 naming each place
  check_pointer_scrolls.py --expect FILE SRC_DIR   exits 0 only when the places found are exactly the
                                                   lines of FILE (the check's own test over a fixture tree)
"""

import re
import sys

import source_scan

VIEW = r"Q(?:List|Tree|Table|Column)(?:View|Widget)|QAbstractItemView|QHeaderView"
PATTERNS = [
    ("a toolkit item view as a base", re.compile(r"(?::|,)\s*(?:public|protected|private)?\s*(?:" + VIEW + r")\s*(?:\{|,|$)")),
    ("a toolkit item view made", re.compile(r"\bnew\s+(?:" + VIEW + r")\s*[({]|^\s*(?:" + VIEW + r")\s+\w+\s*[({;]")),
]

KIT = "src/strip/HoverKeptView.h"

# Views whose scroll handler is their own, each with its reason.
ALLOWED = [
    ("src/palette/QuickCommandsPaletteView.cpp", "class PaletteResultsView : public QListView {",
     "the command palette's results: its scroll handler is empty, it draws no row under the pointer"),
]


def scan(src):
    allowed = source_scan.Allowed(ALLOWED)
    found = source_scan.find(src, PATTERNS, lambda relative, raw: relative == KIT or allowed(relative, raw),
                             blank_strings=True)
    return found, allowed.stale()


def find(src):
    return scan(src)[0]


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "views", __doc__)
    if early is not None:
        return early
    found, stale = scan(arguments[0])
    return source_scan.report(
        "check_pointer_scrolls.py", found,
        ("Item views whose scrolls ask the display where the pointer is (derive from or make "
         "strip::HoverKeptView<...> instead, or list the place in tests/layering/check_pointer_scrolls.py "
         "with its reason):"),
        f"Every item view keeps its hover from the pointer's own events ({len(ALLOWED)} allowed places)", stale)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
