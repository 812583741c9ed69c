#!/usr/bin/env python3
"""Finds drawings (SVG files) made into pictures where the GUI thread would draw them.

Parsing and drawing an SVG the first time it is shown costs milliseconds to tens of milliseconds each;
a window of symbols drawn in its first paint, or a panel made ahead on the GUI thread, stalls the
program for as long. The theme's symbols and the drawings compiled into the program are drawn on the
workers by platform/symbols/SymbolRenderings (through settings::WidgetIconView and strip::SymbolView),
where the GUI thread only paints what is ready. This names each other place that names a drawing's
file, or holds a renderer of its own.

  check_svg_drawings.py SRC_DIR          checks the tree, exits 1 naming each place
  check_svg_drawings.py --expect FILE SRC_DIR
                                         exits 0 only when the places found are exactly the lines of
                                         FILE (the check's own test over a fixture tree)
"""

import re
import sys

import source_scan

PATTERNS = [
    # A literal that ends a drawing's file name: ":/x/y.svg", or the suffix put to a name.
    ("a drawing named by its file", re.compile(r'\.svgz?"')),
    ("a renderer of its own", re.compile(r"\bQSvgRenderer\b")),
]

# Where a drawing may be named, each with its reason. A path alone allows the whole file; a path with a
# line's text allows that line only, so a new place in the same file is still found.
ALLOWED = [
    ("src/platform/symbols/SymbolMap.cpp", None,
     "the symbol map: finds the theme's files and draws them on the workers for SymbolRenderings"),
    ("src/platform/symbols/IconThemeFiles.cpp", None, "the icon-theme lookup: file names only, on workers"),
    ("src/platform/alerts/AlertPresenter.cpp",
     'static const QStringList kPlaces = {QStringLiteral("scalable/apps/%1.svg"), QStringLiteral("256x256/apps/%1.png"),',
     "the program's icon file handed to the notification server by path, never drawn here"),
    ("src/settings/WidgetIconView.cpp", 'for (const char* suffix : {".svg", ".png"}) {',
     "a widget's asset named by its resource path: drawn on the workers by SymbolRenderings"),
    ("src/app/main.cpp", 'QIcon(QStringLiteral(":/app/vantorel.Tessarine.svg"))));',
     "the program's window icon, handed to the window system once at start"),
    ("src/configure/SettingsWindowController.cpp",
     'return QIcon::fromTheme(QStringLiteral("vantorel.Tessarine"), QIcon(QStringLiteral(":/assets/tessarine.svg")));',
     "the configure window's window icon, handed to the window system"),
    # Drawn on the GUI thread at first use, once each (kept in a static icon or cache); still to move
    # to SymbolRenderings with their callers.
    ("src/widgets/team/SlackMessageGlyph.cpp",
     'static const QIcon glyph(QStringLiteral(":/slack/SlackMessage.svg"));',
     "a small glyph drawn once per size on the GUI thread; to move to SymbolRenderings"),
    ("src/widgets/team/JiraViewStyle.cpp", 'static const QIcon picture(QStringLiteral(":/jira/JiraWidget.svg"));',
     "the site picture drawn once per size on the GUI thread; to move to SymbolRenderings"),
    ("src/widgets/team/GoogleMenuBarView.cpp",
     'm_icon = QIcon(QStringLiteral(":/google/") + asset + QStringLiteral(".svg"));',
     "the service pictures of one popover, drawn on the GUI thread; to move to SymbolRenderings"),
    ("src/widgets/trackers/MoodIconView.cpp",
     'const QImage image = QIcon(QStringLiteral(":/mood/") + icon + QStringLiteral(".svg"))',
     "the mood pictures, drawn once each and kept; to move to SymbolRenderings"),
]


def find(src):
    return source_scan.find(src, PATTERNS, source_scan.Allowed(ALLOWED))


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "drawings", __doc__)
    if early is not None:
        return early
    allowed = source_scan.Allowed(ALLOWED)
    found = source_scan.find(arguments[0], PATTERNS, allowed)
    return source_scan.report(
        "check_svg_drawings.py", found,
        ("Drawings made into pictures outside SymbolRenderings (show them through settings::WidgetIconView "
         "or platform::SymbolRenderings, drawn on the workers, or list the place in tests/layering/"
         "check_svg_drawings.py with its reason):"),
        f"No drawing made into a picture on the GUI thread ({len(ALLOWED)} allowed places)",
        allowed.stale())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
