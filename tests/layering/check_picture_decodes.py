#!/usr/bin/env python3
"""Finds pictures decoded outside the picture kit.

Every picture a user or another program hands the program (an icon named by path, a desktop entry's
Icon= file, an attachment, a mood picture, a contact's photo, a wallpaper, a page's frame) is read
through the kit in src/strip (ImageHelpers: pictureSize / decodePicture, PictureLoader and
PictureCache on workers): size first, decoded on a worker at the size shown, failures remembered. A
toolkit decoder called anywhere else reads such a file whole on whatever thread calls it, and a
camera's photo or a damaged file freezes the program there. An icon another program names by theme
name (a desktop entry's Icon=) is such a picture too: the kit looks its file up and decodes it on a
worker, and nowhere else is a theme name's file looked up. This names each place that decodes elsewhere.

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
    # A theme name handed in from outside (a desktop entry's Icon=, a share target's icon) may name a
    # drawing of megabytes, which the toolkit's theme icon draws on the GUI thread: such names go
    # through the kit's themePictureIcon / namedPictureIcon. A name written here is the program's own.
    # The kit is the one route from a theme name to a picture file: a second one (its own lookup and
    # decode, however bounded) draws the same name differently and escapes the kit's cache and bounds.
    ("a theme icon's file looked up outside the picture kit",
     re.compile(r"\b(?:toolkitThemeIconFile|themeIconFile)\s*\(")),
    ("an icon looked up by a name handed in",
     re.compile(r"\b(?:QIcon::fromTheme|QIcon::hasThemeIcon|themeIcon)\s*\(\s*(?!"
                r'(?:QStringLiteral\(\s*|QLatin1String\(\s*|QString\(\s*)?u?")')),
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
    ("src/platform/symbols/SymbolMap.cpp", None,
     "the symbol map: the widgets' own symbol names, each mapped to a fixed name of the installed "
     "breeze theme; themeIcon itself is handed written names only (its callers are checked)"),
    ("src/platform/symbols/SymbolMap.h", "QIcon themeIcon(const QString& name);", "its declaration"),
    ("src/platform/symbols/IconThemeFiles.cpp", None, "the freedesktop theme lookup the kit and the symbol map use"),
    ("src/platform/symbols/IconThemeFiles.h", None, "its declarations"),
    ("src/strip/PictureCache.cpp", "outcome.file = platform::themeIconFile(names, themes, maxPixelSize);",
     "the picture kit's theme pictures, looked up and decoded on a worker within kMaxThemeIconBytes"),
    ("src/widgets/files/FilesViewKit.cpp",
     'return platform::themeIcon(mountPoint == QLatin1String("/") ? QStringLiteral("drive-harddisk")',
     "a volume's icon: one of two written names"),
    ("src/widgets/files/FilesViewKit.cpp", "QIcon icon = platform::themeIcon(type.iconName());",
     "a file type's icon: a name from the system's MIME database"),
    ("src/widgets/files/FilesViewKit.cpp", "icon = platform::themeIcon(type.genericIconName());",
     "a file type's generic icon: a name from the system's MIME database"),
    ("src/widgets/quickactions/QuickActionPopoverRow.cpp",
     "if (const QIcon themed = platform::themeIcon(name); !themed.isNull()) {",
     "a quick action's symbol: a name the user typed for it, never one another program hands in"),
]


def find(src):
    return source_scan.find(src, PATTERNS, source_scan.Allowed(ALLOWED))


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "decodes", __doc__)
    if early is not None:
        return early
    return source_scan.report(
        "check_picture_decodes.py", find(arguments[0]),
        ("Pictures decoded outside the picture kit (read them through strip/ImageHelpers.h and "
         "strip/PictureCache.h, on a worker, or list the place in tests/layering/"
         "check_picture_decodes.py with its reason):"),
        f"No picture decoded outside the picture kit ({len(ALLOWED)} allowed places)")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
