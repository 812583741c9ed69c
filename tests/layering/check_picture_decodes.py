#!/usr/bin/env python3
"""Finds pictures decoded outside the picture kit.

Every picture a user or another program hands the program (an icon named by path, a desktop entry's
Icon= file, an attachment, a mood picture, a contact's photo, a wallpaper, a page's frame) is read
through the kit in src/strip (ImageHelpers: pictureSize / decodePicture, PictureLoader and
PictureCache on workers): size first, decoded on a worker at the size shown, failures remembered. A
toolkit decoder called anywhere else reads such a file whole on whatever thread calls it, and a
camera's photo or a damaged file freezes the program there. This names each place that does.

  check_picture_decodes.py SRC_DIR          checks the tree, exits 1 naming each place
  check_picture_decodes.py --expect FILE SRC_DIR
                                            exits 0 only when the places found are exactly the lines
                                            of FILE (the check's own test over a fixture tree)
"""

import re
import sys

import source_scan

# What counts as a decode of a file or bytes of outside origin. A compiled-in resource (":/...") is
# the program's own and is not matched.
PATH_WORD = r"(?:path|file|name|icon|url)"
PATHLIKE_ARGUMENT = r"\*?(?:[A-Za-z_][\w.>-]*)?" + r"(?i:" + PATH_WORD + r")\w*"
OUTSIDE_LITERAL = r'(?:QStringLiteral\(\s*|QString\(\s*)?u?"(?!:)'
PATTERNS = [
    ("a QImageReader", re.compile(r"\bQImageReader\b(?!::supported)")),
    ("an image decoded from bytes", re.compile(r"\bloadFromData\s*\(|\b(?:QImage|QPixmap)::fromData\s*\(")),
    ("a picture built from a path",
     re.compile(r"\b(?:QImage|QPixmap|QIcon|QSvgRenderer|QMovie)(?:\s+\w+)?\s*[({]\s*(?:"
                + PATHLIKE_ARGUMENT + r"\s*[)},]|" + OUTSIDE_LITERAL + r")")),
    ("a picture loaded from a path",
     re.compile(r"\.(?:load|addFile)\s*\(\s*(?:" + PATHLIKE_ARGUMENT + r"\s*[),]|" + OUTSIDE_LITERAL + r")")),
    ("a decoder of its own", re.compile(r"\b(?:QSvgRenderer|QMovie|QImageIOHandler)\b")),
]

# Where a decode is allowed, each with its reason. A path alone allows the whole file; a path with a
# line's text allows that line only, so a new decode in the same file is still found.
ALLOWED = [
    ("src/strip/ImageHelpers.cpp", None,
     "the picture kit itself: bounded reads of regular files, size first, at the size shown"),
    ("src/strip/ImageHelpers.h", None, "the picture kit's own interface"),
    ("src/strip/ImageBands.cpp", None,
     "the picture kit re-encoding a photo by bands: bytes already read within the kit's bound, its "
     "orientation read from the header"),
    ("src/settings/WidgetIconView.cpp", "QPixmap pixmap = QIcon(path).pixmap(QSize(physical, physical));",
     "a widget's asset icon: `path` is one of the program's compiled-in resources (:/assets/...)"),
]


def find(src):
    return source_scan.find(src, PATTERNS, source_scan.Allowed(ALLOWED))


def main(arguments):
    expected = source_scan.expect(arguments, find, "decodes")
    if expected is not None:
        return expected
    if len(arguments) != 1:
        print(__doc__)
        return 2
    found = find(arguments[0])
    if found:
        print("Pictures decoded outside the picture kit (read them through strip/ImageHelpers.h and "
              "strip/PictureCache.h, on a worker, or list the place in tests/layering/"
              "check_picture_decodes.py with its reason):")
        for place in found:
            print("  " + place)
        return 1
    print(f"No picture decoded outside the picture kit ({len(ALLOWED)} allowed places)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
