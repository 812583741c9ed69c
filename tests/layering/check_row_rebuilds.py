#!/usr/bin/env python3
"""Finds lists that are thrown away and made again whole at each change.

A function that empties a layout (takes its items out and deletes their widgets, itself or through a
helper that does) or deletes a container's child widgets, and in the same function makes a widget in
a loop over items, rebuilds every row when one item comes, goes or changes: the user's click lands on a
widget that is gone, focus and scroll are lost, and a long list costs a widget per item at each step.
Such rows are kept by item with strip::KeyedWidgets (strip/KeyedWidgets.h), or are rows of a view over a
model updated by difference. This names the file and function of every such rebuild, unless it is listed
below as one that makes a bounded, fixed set of widgets (with why).

Helpers that empty a layout are found by the same scan (a function whose body takes a layout's items
out and deletes them), so a call to one counts as emptying.

  check_row_rebuilds.py SRC_DIR                 checks the tree, exits 1 naming each place
  check_row_rebuilds.py --expect FILE SRC_DIR   exits 0 only when the places found are exactly the lines
                                                of FILE (the check's own test over a fixture tree)
"""

import pathlib
import re
import sys

import source_scan
from check_row_lists import MAKES_WIDGET, PLACES_WIDGET, loops

# Taking a layout's items out, deleting a list of widgets, or deleting the children found under a widget.
EMPTIES = re.compile(
    r"\bqDeleteAll\s*\("
    r"|\bdelete\s+\w+(?:->|\.)widget\(\)"
    r"|\bdelete\s+m_\w+\s*;|\bm_\w+->deleteLater\s*\(")
TAKES = re.compile(r"\btakeAt\s*\(")
TAKEN_WIDGET = re.compile(r"\bwidget\s*\(\s*\)|\bdeleteLater\s*\(")
LAYOUT_PARAMETER = re.compile(r"\bQ\w*Layout\s*\*")
# A loop over a widget's children, or over the widgets a view keeps ({m_list, m_buttons}).
CHILDREN = re.compile(r"\b(?:findChildren\s*<[^>]*>\s*\(|children\s*\(\s*\))|:\s*\{[^}]*\bm_\w+")
DELETES = re.compile(r"\bdelete\s+\w|\bdeleteLater\s*\(")
# A loop whose header shows a fixed set: a list in braces or a constant table.
FIXED_HEADER = re.compile(r"(?<!:):(?!:)\s*\{|(?<!:):(?!:)\s*k[A-Z]\w*\s*\)")
NAME = re.compile(r"([A-Za-z_~][\w:~]*)\s*\(")

# Functions that rebuild a bounded, fixed set of widgets, keyed by file and function, each with why.
ALLOWED = [
    ("src/widgets/market/SystemMonitorPopoverContent.cpp", "SystemMonitorPopoverContent::refresh",
     "the six figures the settings switch on; a sample with the same figures sets values in place"),
    ("src/widgets/trackers/MoodDashboardView.cpp", "MoodDashboardView::refresh",
     "a page of charts: one bar per mood kind and the last 30 days, redrawn when a day's mood is set"),
]

def functions(text):
    """(line number, qualified name, signature, body) of each function body in the text: a brace after a closing
    parenthesis (and its qualifiers) met outside any other function."""
    depth = 0
    i = 0
    statement_start = 0
    while i < len(text):
        c = text[i]
        if c == "{":
            before = text[statement_start:i]
            head = re.sub(r"\s*(?:const|override|final|noexcept|mutable|->\s*[\w:<>,\s*&]+)\s*$", "",
                          before.rstrip())
            if head.endswith(")"):
                match = NAME.search(re.sub(r"\[\[[^\]]*\]\]", "", before))
                depth = 1
                j = i + 1
                while j < len(text) and depth:
                    depth += text[j] == "{"
                    depth -= text[j] == "}"
                    j += 1
                if match:
                    line = text.count("\n", 0, statement_start + match.start()) + 1
                    while line <= text.count("\n") and not text.splitlines()[line - 1].strip():
                        line += 1
                    yield line, match.group(1), before[match.start():], text[i:j]
                i = j
                statement_start = j
                depth = 0
                continue
            statement_start = i + 1
        elif c in ";}":
            statement_start = i + 1
        i += 1


def takes_widgets(body):
    """Whether a loop takes a layout's items out and deletes their widgets (taking the items alone, to
    put the same widgets back, is no rebuild)."""
    return any(TAKES.search(header + loop) and TAKEN_WIDGET.search(loop) for _, header, loop in loops(body))


def empties(body, helpers):
    if EMPTIES.search(body) or takes_widgets(body):
        return True
    if any(re.search(r"\b" + re.escape(h) + r"\s*\(", body) for h in helpers):
        return True
    return any(CHILDREN.search(header) and DELETES.search(body)
               for _, header, body in loops(body))


def makes_rows(body):
    return any(MAKES_WIDGET.search(loop) and PLACES_WIDGET.search(loop) and not FIXED_HEADER.search(header)
               for _, header, loop in loops(body))


def read(src):
    root = pathlib.Path(src)
    for file in sorted(list(root.rglob("*.cpp")) + list(root.rglob("*.h"))):
        relative = "src/" + file.relative_to(root).as_posix()
        if relative.startswith("src/platform/"):
            continue
        raw = file.read_text(encoding="utf-8", errors="replace")
        text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), raw, flags=re.S)
        text = "\n".join(source_scan.code_of(l, blank_strings=True) for l in text.splitlines())
        yield relative, list(functions(text))


def scan(src, entries):
    files = list(read(src))
    # A helper that empties the layout it is given, by its last name (clearLayout).
    helpers = {name.split("::")[-1] for _, found in files for _, name, signature, body in found
               if LAYOUT_PARAMETER.search(signature) and takes_widgets(body) and not makes_rows(body)}
    allowed = {(path, name) for path, name, _ in entries}
    used = set()
    found = []
    for relative, in_file in files:
        for line, name, _, body in in_file:
            if not (makes_rows(body) and empties(body, helpers - {name.split("::")[-1]})):
                continue
            if (relative, name) in allowed:
                used.add((relative, name))
                continue
            found.append(f"{relative}:{line}: rebuilds every row: {name}")
    stale = [f"{path}: {name}" for path, name in sorted(allowed - used)]
    return found, stale


def find(src):
    return scan(src, [])[0]


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "rebuilds", __doc__)
    if early is not None:
        return early
    found, stale = scan(arguments[0], ALLOWED)
    return source_scan.report(
        "check_row_rebuilds.py", found,
        ("Lists made again whole at each change (keep their rows by item with strip::KeyedWidgets, or update "
         "a model by difference; or list the function in tests/layering/check_row_rebuilds.py with why its "
         "set is bounded and fixed):"),
        f"No list made again whole at each change ({len(ALLOWED)} fixed sets allowed)",
        stale)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
