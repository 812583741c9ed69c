#!/usr/bin/env python3
"""Finds desktop entries read outside the workers.

A desktop entry is another program's file: on a slow or hung file system, or as a FIFO under an
entry's name, a read of it holds whatever thread makes it. The workspace (src/platform/workspace)
reads entries for its own callers; a view wanting an application's icon asks the picture kit
(strip::entryIcon / strip::applicationIcon), which reads the entry and its picture on a worker; other
readers run theirs through platform::runInBackground. This names every other place that reads an entry,
scans the applications folders or asks the workspace for an entry, unless it is listed below with why.

  check_desktop_entry_reads.py SRC_DIR          checks the tree, exits 1 naming each place
  check_desktop_entry_reads.py --expect FILE SRC_DIR
                                                exits 0 only when the places found are exactly the
                                                lines of FILE (the check's own test over a fixture tree)
"""

import re
import sys

import source_scan

PATTERNS = [
    ("an entry read", re.compile(r"\b(?:readDesktopEntry|applicationEntryForId|parseDesktopEntryFile)\s*\(")),
    ("an entry asked of the workspace", re.compile(r"\bentryForFile\s*\(")),
    ("the applications folders scanned",
     re.compile(r"\binstalledApplications\s*\(\s*\)|\bDesktopEntryIndex\s+\w+\s*[;({]")),
    ("an entry read as settings", re.compile(r"\bQSettings\b.*(?:\.desktop|[Ee]ntry)")),
]

# The workspace itself: the reader the rest go through.
READER = "src/platform/workspace/"

# Where a read is allowed, each with its reason (a path with a line's text allows that line only).
ALLOWED = [
    ("src/strip/PictureCache.cpp",
     "if (const std::optional<platform::DesktopEntry> entry = platform::readDesktopEntry(entryFile);",
     "the picture kit's entry icons: read in the job it runs on a worker"),
    ("src/palette/InstalledAppsIndexStore.cpp", "platform::DesktopEntryIndex index([dirs] { return dirs; });",
     "the palette's applications index, scanned by the scanner it runs on a worker"),
    ("src/platform/share/ShareTargets.cpp", "DesktopEntryIndex index;",
     "the share targets' catalogue, scanned on a worker under its own lock"),
    ("src/widgets/contacts/ContactActions.cpp",
     "context, [id] { return platform::applicationEntryForId(id); },",
     "the mail handler's entry, read in platform::runInBackground"),
    # Still read on the GUI thread (small, bounded, regular files only, at a user's click or cached
    # once); each is to move to a worker.
    ("src/widgets/git/GitToolApp.cpp", "if (const auto entry = platform::readDesktopEntry(path))",
     "the git tool's name for its labels: still read on the GUI thread"),
    ("src/widgets/launcher/AppLauncherManager.cpp", "const auto entry = m_workspace.entryForFile(app.path);",
     "quitting a favourite at the user's click: still read on the GUI thread"),
    ("src/widgets/launcher/AppLauncherManager+Icons.cpp", "facts.entry = m_workspace.entryForFile(path);",
     "a favourite's entry facts, read once and kept: still read on the GUI thread"),
    ("src/widgets/quickactions/QuickActionManager.cpp", "const auto entry = m_workspace.entryForFile(path);",
     "an application the user adds: still read on the GUI thread"),
    ("src/widgets/desk/SearchTargets.cpp",
     "const std::optional<platform::DesktopEntry> entry = platform::readDesktopEntry(path, dirs);",
     "the browser entries tried at a search the user opens: still read on the GUI thread"),
    ("src/widgets/market/WeatherMenuBarView.cpp",
     "const QList<platform::DesktopEntry> installed = services.workspace.installedApplications();",
     "the weather application opened at the user's click: still scanned on the GUI thread"),
    ("src/widgets/team/SlackApplication.cpp",
     "for (const platform::DesktopEntry& entry : workspace.installedApplications()) {",
     "the chat application's entry: still scanned on the GUI thread"),
]


def scan(src):
    """The places found, and the allowed lines no longer found."""
    allowed = source_scan.Allowed(ALLOWED)
    found = source_scan.find(src, PATTERNS,
                             lambda relative, raw: relative.startswith(READER) or allowed(relative, raw))
    return found, allowed.stale()


def find(src):
    return scan(src)[0]


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "reads", __doc__)
    if early is not None:
        return early
    found, stale = scan(arguments[0])
    return source_scan.report(
        "check_desktop_entry_reads.py", found,
        ("Desktop entries read outside the workers (show an application's icon through strip::entryIcon, "
         "read an entry in platform::runInBackground, or list the place in tests/layering/"
         "check_desktop_entry_reads.py with its reason):"),
        f"No desktop entry read outside the workers ({len(ALLOWED)} allowed places)", stale)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
