#!/usr/bin/env python3
"""Finds files opened for reading outside the bounded readers.

A file the program did not write itself (a document the palette previews, a picture, an entry another
program installed, a calendar) may be a FIFO, a device or a file that keeps growing: opened plainly,
a FIFO holds the reading thread until someone writes to it, so one such file named like a document
blocks a shared worker for good, and every later job waiting on the pool with it. Every read of such
a file goes through platform/files/BoundedFile.h (readRegularFile, openRegularFile, checkRegularFile:
opened without waiting, a regular file checked on what was opened, read to a bound) or the picture kit
built on it. This names each other place that opens a file for reading.

  check_worker_file_reads.py SRC_DIR        checks the tree, exits 1 naming each place
  check_worker_file_reads.py --expect FILE SRC_DIR
                                            exits 0 only when the places found are exactly the lines
                                            of FILE (the check's own test over a fixture tree)
"""

import re
import sys

import source_scan

PATTERNS = [
    ("a file opened for reading",
     re.compile(r"\.open\s*\(\s*(?:QIODevice|QFile|QFileDevice)::(?:ReadOnly|ReadWrite)")),
    ("a descriptor opened on a path", re.compile(r"(?<![\w.>])::open\s*\(|(?<![\w:.>])open\s*\(\s*[\w.]+\.constData")),
    ("a C stream opened on a path", re.compile(r"\bstd::ifstream\b|\bfopen\s*\(")),
    ("a document library reading a path", re.compile(r"\bDocument::load\s*\(\s*(?!&?file\b)")),
]

# Where a read is allowed, each with its reason. A path alone allows the whole file; a path with a
# line's text allows that line only, so a new read in the same file is still found.
ALLOWED = [
    ("src/platform/files/BoundedFile.cpp", None,
     "the bounded readers themselves: opened without waiting, checked on what was opened, read to a bound"),
    ("src/strip/ImageHelpers.cpp", None,
     "the picture kit: files through openRegularFile, and buffers over bytes already in memory"),
    ("src/strip/ImageBands.cpp", "buffer.open(QIODevice::ReadOnly);", "a buffer over bytes already read"),
    ("src/platform/symbols/SymbolMap.cpp",
     "if (index.size() > 1024 * 1024 || !index.open(QIODevice::ReadOnly))",
     "the index of the icon set the program installs with itself (breeze)"),
    ("src/settings/WidgetCatalogue.cpp", "if (!file.open(QIODevice::ReadOnly)) {",
     "a catalogue file installed with the program"),
    ("src/widgets/git/GitAskpass.cpp", "if (!file.open(QIODevice::ReadOnly))",
     "the program's own askpass script, checked to be its regular file before it is read"),
    ("src/platform/systemstats/SystemStatsSource.cpp", None, "kernel files under /proc and /sys"),
    ("src/platform/volumes/VolumeSource.cpp", None, "the kernel's mount table under /proc"),
    ("src/platform/workspace/ProcessFactsReader.cpp", None, "kernel files under /proc"),
    ("src/platform/defaults/FilePreferencesStorage.cpp",
     "const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);",
     "the preferences folder, opened as a folder to flush it"),
    ("src/widgets/files/QuickFilesStore.cpp",
     "const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);",
     "a folder opened as a folder (O_DIRECTORY refuses anything else) to list it"),
    ("src/platform/instance/SingleInstance.cpp",
     "const int fd = ::open(QFile::encodeName(m_settingsLockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,",
     "the program's own lock file"),
    ("src/platform/process/ProcessRunner.cpp",
     'in.read = highDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));', "/dev/null for a child's input"),
    ("src/platform/workspace/DetachedProcess.cpp", 'const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);',
     "/dev/null for a child's input"),
    ("src/widgets/files/ShareZoneFileUtilities.cpp",
     "::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));",
     "a new file the program writes"),
]


def find(src):
    return source_scan.find(src, PATTERNS, source_scan.Allowed(ALLOWED), blank_strings=True)


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "reads", __doc__)
    if early is not None:
        return early
    return source_scan.report(
        "check_worker_file_reads.py", find(arguments[0]),
        ("Files opened for reading outside the bounded readers (read them through "
         "platform/files/BoundedFile.h, or list the place in tests/layering/check_worker_file_reads.py "
         "with its reason):"),
        f"No file opened for reading outside the bounded readers ({len(ALLOWED)} allowed places)")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
