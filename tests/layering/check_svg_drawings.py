#!/usr/bin/env python3
"""Finds drawings (SVG files) made into pictures where the GUI thread would draw them.

Parsing and drawing an SVG the first time it is shown costs milliseconds to tens of milliseconds each;
a window of symbols drawn in its first paint, or a panel made ahead on the GUI thread, stalls the
program for as long. The theme's symbols and the drawings compiled into the program are drawn on the
workers by platform/symbols/SymbolRenderings, where the GUI thread only paints what is ready (a view
painting calls paintedSymbol, a label or button is handed its picture by setSymbolPixmap, setSymbolIcon
or showSymbol). This names each other place that names a drawing's file, holds a renderer of its own,
or asks symbolPixmap, which draws a symbol not drawn yet there and then. It names as well each icon taken
from the icon theme by name (symbolIcon, themeIcon, QIcon::fromTheme) or asked whether the theme draws a
symbol (hasSymbol) outside platform/symbols: the toolkit draws such an icon on the GUI thread the first
time it is painted, reading the theme's files, and hasSymbol draws it there and then.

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
    ("a renderer of its own", re.compile(r"\bQSvg(Renderer|Widget)\b")),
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
    # The widgets' own pictures, named by their resource paths and drawn on the workers by SymbolRenderings.
    ("src/widgets/team/SlackMessageGlyph.cpp", 'const QString path = QStringLiteral(":/slack/SlackMessage.svg");',
     "the message glyph, handed to SymbolRenderings::picture"),
    ("src/widgets/team/JiraViewStyle.cpp", 'const QString path = QStringLiteral(":/jira/JiraWidget.svg");',
     "the site picture, handed to SymbolRenderings::picture"),
    ("src/widgets/team/GoogleMenuBarView.cpp", 'm_path = QStringLiteral(":/google/%1.svg").arg(asset);',
     "the service pictures, handed to SymbolRenderings::picture when painted"),
    ("src/widgets/trackers/MoodIconView.cpp", 'const QString path = QStringLiteral(":/mood/%1.svg").arg(icon);',
     "the mood pictures, handed to SymbolRenderings::picture"),
]

# symbolPixmap by any route (a call, a function's address); symbolPixmapCacheKey only names a key. An icon
# of the theme by name, which the toolkit draws where it is painted.
SYMBOL_PATTERNS = [
    ("a symbol drawn where it is asked for", re.compile(r"\bsymbolPixmap\b")),
    ("an icon of the theme drawn where it is painted",
     re.compile(r"(\bsymbolIcon|\bthemeIcon|\bhasSymbol|\bQIcon\s*::\s*fromTheme)\s*(\(|\)|,|;)")),
]

# Where symbolPixmap or a theme's icon may be asked, each with its reason: a folder (ending in "/") allows
# every file in it.
SYMBOL_ALLOWED = [
    ("src/platform/symbols/", None, "the symbol map and SymbolRenderings, which ask it for what is drawn already"),
    ("src/app/main.cpp", 'QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vantorel.Tessarine"),',
     "the program's window icon, handed to the window system once, after the strip has shown"),
    ("src/configure/SettingsWindowController.cpp",
     'return QIcon::fromTheme(QStringLiteral("vantorel.Tessarine"), QIcon(QStringLiteral(":/assets/tessarine.svg")));',
     "the configure window's window icon, handed to the window system as the window opens"),
    # Drawn when painted, on the GUI thread: not moved to the workers yet.
    ("src/platform/workspace/DesktopWorkspace.cpp",
     'return wholeDesignIcon(QIcon::fromTheme(QStringLiteral("application-x-executable")));',
     "the workspace's generic icon for an entry naming none (the picture kit's genericApplicationIcon "
     "is what views show; platform/ cannot reach it)"),
    ("src/strip/PictureCache.cpp", 'const QIcon generic = platform::themeIcon(QStringLiteral("application-x-executable"));',
     "the generic application icon, standing in while the picture kit decodes an application's own"),
]


class FolderAllowed(source_scan.Allowed):
    """source_scan.Allowed where a path ending in "/" allows every file below it."""

    def __call__(self, relative, raw):
        for index, (path, line, _) in enumerate(self.entries):
            if path.endswith("/") and relative.startswith(path):
                self.used.add(index)
                return True
        return super().__call__(relative, raw)


def place_order(place):
    path, number = place.split(":")[:2]
    return path, int(number)


def scan(src):
    """The places found, and the two tables' stale entries."""
    allowed = source_scan.Allowed(ALLOWED)
    symbol_allowed = FolderAllowed(SYMBOL_ALLOWED)
    found = source_scan.find(src, PATTERNS, allowed) + source_scan.find(src, SYMBOL_PATTERNS, symbol_allowed)
    return sorted(found, key=place_order), allowed.stale() + symbol_allowed.stale()


def find(src):
    return scan(src)[0]


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "drawings", __doc__)
    if early is not None:
        return early
    found, stale = scan(arguments[0])
    return source_scan.report(
        "check_svg_drawings.py", found,
        ("Drawings made into pictures outside SymbolRenderings (show them through settings::WidgetIconView "
         "or platform::SymbolRenderings: paintedSymbol, setSymbolPixmap, setSymbolIcon (a button, a menu "
         "action), showSymbol, picture; or list the place in tests/layering/check_svg_drawings.py with its "
         "reason):"),
        f"No drawing made into a picture on the GUI thread ({len(ALLOWED) + len(SYMBOL_ALLOWED)} allowed places)",
        stale)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
