#!/usr/bin/env python3
"""Finds programs and links started in place, outside the launcher.

A start forks this large program and waits for the exec's answer: tens of milliseconds on the thread
that asks, and as long as a stalled mount holds the exec. The launcher (platform::startDetachedInBackground
in src/platform/workspace/DetachedProcess.h) starts on its own thread and tells the caller how it went
on the main thread; the workspace's openers (startQuietly, startEntryWith, startHeard,
openWithDesktopHandler, Workspace::launch) go through it. This names every other place that starts a
program: the in-place starter, the toolkit's starters and openers, a QProcess of its own, a fork or
spawn. A place that provably runs on a worker is listed below with its reason.

  check_process_starts.py SRC_DIR          checks the tree, exits 1 naming each place
  check_process_starts.py --expect FILE SRC_DIR
                                           exits 0 only when the places found are exactly the lines
                                           of FILE (the check's own test over a fixture tree)
"""

import re
import sys

import source_scan

PATTERNS = [
    ("a program started in place", re.compile(r"\bstartDetachedProcess\s*\(")),
    ("the toolkit's starter or opener",
     re.compile(r"\bQProcess::startDetached\s*\(|\bQDesktopServices::openUrl\s*\(")),
    ("a process of its own", re.compile(r"\bnew\s+QProcess\b|\bQProcess\s+\w+\s*[;({]|\bstd::make_unique<QProcess>")),
    ("a fork or spawn", re.compile(r"(?<![\w:])(?:::)?(?:v?fork|posix_spawnp?|execv[pe]?|execl[pe]?)\s*\(")),
]

# The launcher itself: the one place a program is started in place, on its own thread.
LAUNCHER = "src/platform/workspace/DetachedProcess."

# Where a start is allowed, each with its reason (a path with a line's text allows that line only).
ALLOWED = [
    ("src/platform/process/ProcessRunner.cpp", "QProcess process;",
     "the process runner: run() starts and waits on the thread that calls it, and every call of run() is "
     "named by check_outside_waits.py"),
    ("src/platform/process/KeptChild.cpp", "m_process = new QProcess;",
     "the children this program keeps and ends (a watch such as gsettings monitor): started on the kept "
     "child's own thread, never the event loop; the launcher starts only programs that outlive this one"),
    ("src/platform/workspace/DesktopOpener.cpp",
     "if (startOpener(QStringLiteral(\"xdg-open\"), pathOrUrlArgument(url), what) || QDesktopServices::openUrl(url))",
     "the toolkit's opener only where no xdg-open is installed (the launcher starts xdg-open otherwise)"),
]


def scan(src):
    """The places found, and the allowed lines no longer found."""
    allowed = source_scan.Allowed(ALLOWED)
    found = source_scan.find(src, PATTERNS,
                             lambda relative, raw: relative.startswith(LAUNCHER) or allowed(relative, raw),
                             blank_strings=True)
    return found, allowed.stale()


def find(src):
    return scan(src)[0]


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "starts", __doc__)
    if early is not None:
        return early
    found, stale = scan(arguments[0])
    return source_scan.report(
        "check_process_starts.py", found,
        ("Programs or links started in place (start them with platform::startDetachedInBackground or the "
         "workspace's openers, or list the place in tests/layering/check_process_starts.py with its reason):"),
        f"No program started outside the launcher ({len(ALLOWED)} allowed places)", stale)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
