#!/usr/bin/env python3
"""Finds drop targets that read a drag's data outside the drop reader.

The toolkit hands a widget another program's drag as a stand-in that fetches the dragging program's
data at each read, on the main thread and with no bound: a drag of thousands of files held the program
for good as it passed over a drop target. strip/OutsideDrops (installed by the program's main, after
the text fields' bounds so that it sees a drag first) stands between: while a drag is over a widget
the widget gets the offered types alone, and a drop brings what the clipboard's bounded reader fetched
on a worker. So a drop target decides from the types while the drag passes over it, and reads the data
only in its drop. This names each place that does otherwise:
- a drag-enter or drag-move handler (a dragEnterEvent or dragMoveEvent, or an event filter's case for
  QEvent::DragEnter or QEvent::DragMove) that does more with the drag's data than ask its types;
- a read of the drag's selection (XdndSelection) outside the drop reader;
- a program whose main does not install OutsideDrops after TextInputBounds.

  check_drag_reads.py SRC_DIR               checks the tree, exits 1 naming each place
  check_drag_reads.py --expect FILE SRC_DIR exits 0 only when the places found are exactly the lines
                                            of FILE (the check's own test over a fixture tree)
"""

import pathlib
import re
import sys

import source_scan

# What a handler may ask of the drag's data before the drop: its types.
TYPES_ONLY = re.compile(r"mimeData\(\)\s*->\s*(?:has(?:Format|Urls|Text|Html|Image|Color)\s*\(|formats\s*\(\s*\))")
DATA_USE = re.compile(r"mimeData\(\)")
HANDLER = re.compile(r"::\s*drag(?:Enter|Move)Event\s*\(")
CASE_BEFORE_DROP = re.compile(r"\bcase\s+QEvent::Drag(?:Enter|Move)\s*:")
CASE_ANY = re.compile(r"\bcase\s+[\w:]+\s*:|\bdefault\s*:")
DRAG_SELECTION = re.compile(r"XdndSelection")

# Where such a use is allowed, each with its reason (a path with a line's text allows that line only).
ALLOWED = [
    ("src/platform/clipboard/Pasteboard.cpp", None,
     "the drop reader itself: the drag's selection read on a worker through the clipboard's bounded reader"),
    ("src/widgets/files/FileDropStripItem.cpp", "if (m_preview || !offersFiles(event->mimeData())) {",
     "offersFiles asks the types alone"),
    ("src/widgets/files/FileDropArea.cpp", "if (!offersFiles(event->mimeData())) {",
     "offersFiles asks the types alone"),
]


def before_drop_lines(lines):
    """The numbers (1-based) of the lines inside a drag-enter or drag-move handler or filter case."""
    inside = set()
    number = 0
    while number < len(lines):
        code = source_scan.code_of(lines[number], blank_strings=True)
        if HANDLER.search(code) and not code.rstrip().endswith(";"):
            # The handler's body: from its first brace to the brace that closes it.
            depth, opened, end = 0, False, number
            while end < len(lines):
                body = source_scan.code_of(lines[end], blank_strings=True)
                depth += body.count("{") - body.count("}")
                opened = opened or "{" in body
                inside.add(end + 1)
                if opened and depth <= 0:
                    break
                end += 1
            number = end + 1
            continue
        if CASE_BEFORE_DROP.search(code):
            # The case's statements: up to the next case that is not one of these, or the switch's end.
            end, depth = number + 1, 0
            while end < len(lines):
                body = source_scan.code_of(lines[end], blank_strings=True)
                depth += body.count("{") - body.count("}")
                if depth < 0 or (CASE_ANY.search(body) and not CASE_BEFORE_DROP.search(body)):
                    break
                inside.add(end + 1)
                end += 1
            number = end
            continue
        number += 1
    return inside


def find(src):
    allowed = source_scan.Allowed(ALLOWED)
    found = []
    by_file = {}
    for relative, number, raw in source_scan.source_lines(src):
        by_file.setdefault(relative, []).append(raw)
    for relative, lines in by_file.items():
        before_drop = before_drop_lines(lines)
        for number, raw in enumerate(lines, 1):
            code = source_scan.code_of(raw, blank_strings=True)
            if code.lstrip().startswith("#include"):
                continue
            what = None
            if DRAG_SELECTION.search(source_scan.code_of(raw)):
                what = "the drag's selection read outside the drop reader"
            elif number in before_drop and len(DATA_USE.findall(code)) > len(TYPES_ONLY.findall(code)):
                what = "a drag's data used before the drop"
            if what and not allowed(relative, raw):
                found.append(f"{relative}:{number}: {what}: {raw.strip()}")
    main = pathlib.Path(src) / "app" / "main.cpp"
    text = main.read_text(encoding="utf-8") if main.exists() else ""
    drops, bounds = text.find("strip::OutsideDrops "), text.find("strip::TextInputBounds ")
    if drops < 0 or (bounds >= 0 and drops < bounds):
        found.append("src/app/main.cpp: the program does not install OutsideDrops after TextInputBounds")
    return found


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "drag reads", __doc__)
    if early is not None:
        return early
    return source_scan.report(
        "check_drag_reads.py", find(arguments[0]),
        ("Drags read outside the drop reader (decide from the types until the drop, read the data in "
         "the drop, where strip/OutsideDrops hands it over at hand; or list the place in "
         "tests/layering/check_drag_reads.py with its reason):"),
        f"No drag read outside the drop reader ({len(ALLOWED)} allowed places)")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
