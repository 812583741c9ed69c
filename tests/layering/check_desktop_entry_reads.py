#!/usr/bin/env python3
"""Finds desktop entries and processes' files read outside the workers.

A desktop entry is another program's file: on a slow or hung file system, or as a FIFO under an
entry's name, a read of it holds whatever thread makes it. So is a process's file in /proc: reading
another process's environment waits on that process's memory lock, held as long as it is stuck. The workspace (src/platform/workspace)
reads entries for its own callers; a view wanting an application's icon asks the picture kit
(strip::entryIcon / strip::applicationIcon), which reads the entry and its picture on a worker; a
name, an id or an application to launch is asked of strip::EntryCache, which reads on a worker, keeps
and tells; other readers run theirs through platform::runInBackground. This names every other place that reads an entry,
scans or consults the shared applications index, asks the workspace for an entry or reads a process's
facts (platform::ProcessFactsReader), unless it is listed below with why.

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
    ("the shared applications index used", re.compile(r"\bwhileLocked\s*\(")),
    ("a process's files read", re.compile(r"(?:\.|->)(?:facts|startTime)\s*\(")),
]

# Where a read is allowed, each with its reason (a path with a line's text allows that line only).
ALLOWED = [
    ("src/platform/workspace/DesktopEntry.h", None, "the reader itself: every caller is checked"),
    ("src/platform/workspace/DesktopEntry.cpp", None, "the reader itself: every caller is checked"),
    ("src/platform/workspace/DesktopEntryIndex.h", None, "the index's own scan: every owner is checked"),
    ("src/platform/workspace/DesktopEntryIndex.cpp", None, "the index's own scan: every owner is checked"),
    ("src/platform/workspace/Workspace.h", None, "the workspace's readers declared: every caller is checked"),
    ("src/platform/workspace/DesktopWorkspace.h", "std::optional<DesktopEntry> entryForFile(const QString& path) const override;",
     "the workspace's reader declared: every caller is checked"),
    ("src/platform/workspace/DesktopWorkspace.h", "QList<DesktopEntry> installedApplications() override;",
     "the workspace's scan declared: every caller is checked"),
    ("src/platform/workspace/DesktopWorkspace.cpp",
     "std::optional<DesktopEntry> DesktopWorkspace::entryForFile(const QString& path) const",
     "the workspace's reader defined: every caller is checked"),
    ("src/platform/workspace/DesktopWorkspace.cpp",
     "return readDesktopEntry(path, m_options.applicationDirs(), m_options.localeKeys);",
     "the workspace's reader defined: every caller is checked"),
    ("src/platform/workspace/DesktopWorkspace.cpp", "QList<DesktopEntry> DesktopWorkspace::installedApplications()",
     "the workspace's scan defined: every caller is checked"),
    ("src/platform/workspace/DesktopWorkspace.cpp", "return m_index->whileLocked([](DesktopEntryIndex& index) {",
     "the workspace's scan defined: every caller is checked"),
    ("src/platform/workspace/DesktopWorkspace.cpp", "if (reader.startTime(pid) == startTime)",
     "a process to end checked in the job terminate runs on a worker"),
    ("src/platform/workspace/DesktopWorkspace.cpp", "return readDesktopEntry(desktopFilePath, dirs, localeKeys);",
     "a launch's entry, read in platform::runInBackground"),
    ("src/platform/workspace/RunningApplications.cpp", "return index->whileLocked([&](DesktopEntryIndex& locked) {",
     "the running programs matched in the job the tracker runs on a worker"),
    ("src/platform/workspace/RunningApplications.cpp",
     "const std::optional<ProcessFacts> facts = question.pid > 0 ? processes.facts(question.pid) : std::nullopt;",
     "a running program's facts, read in the tracker's job on a worker"),
    ("src/platform/workspace/RunningApplications.cpp", "entry = index.entryForFile(facts->launchedDesktopFile);",
     "a running program's entry, looked up in the tracker's job on a worker"),
    ("src/platform/workspace/RunningApplications.cpp", "entry = readDesktopEntry(facts->launchedDesktopFile, index.dirs());",
     "a running program's entry, read in the tracker's job on a worker"),
    ("src/platform/accessibility/MenuInvoker.cpp",
     "const std::optional<quint64> ticks = ProcessFactsReader().startTime(pid);",
     "a program's start time, asked in the menu click the quick actions run on a worker"),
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
    ("src/strip/EntryCache.cpp",
     "if (std::optional<platform::DesktopEntry> entry = platform::readDesktopEntry(file, dirs, localeKeys))",
     "the entry cache's reads by file: in the jobs it runs on a worker"),
    ("src/strip/EntryCache.cpp",
     "if (std::optional<platform::DesktopEntry> entry = platform::applicationEntryForId(id, dirs, localeKeys))",
     "the entry cache's installed applications by id: in the jobs it runs on a worker"),
]


def scan(src):
    """The places found, and the allowed lines no longer found."""
    allowed = source_scan.Allowed(ALLOWED)
    found = source_scan.find(src, PATTERNS, allowed)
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
        ("Desktop entries or processes' files read outside the workers (show an application's icon through strip::entryIcon, "
         "ask strip::EntryCache for an entry, read one in platform::runInBackground, or list the place in tests/layering/"
         "check_desktop_entry_reads.py with its reason):"),
        f"No desktop entry or process's file read outside the workers ({len(ALLOWED)} allowed places)", stale)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
