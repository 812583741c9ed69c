#!/usr/bin/env python3
"""Finds what the user changes through a manager that no test sees kept over a restart.

What the user ticks, marks, adds, moves or deletes reaches its manager through one of the manager's
public operations, called by a view, a settings page or a palette row. Each such operation must be
written where the next start reads it. This walks the public operations of every manager
(src/**/*Manager.h) that code outside the managers calls, and names each one that is neither done by a
restart test nor set aside below with its reason. A restart test names what it does with
SCOPED_TRACE("kept over a restart: <Manager>::<operation>").

  check_state_kept.py SRC_DIR TESTS_DIR   exits 1 naming each operation nobody restarts over
  check_state_kept.py --expect FILE SRC_DIR TESTS_DIR
                                          exits 0 only when those operations are exactly FILE's lines
"""

import os
import pathlib
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_actions_once import declarations, expected_run, starts_with_verb  # noqa: E402

# Operations that store nothing of the user's here, by the start of their name, each with its reason.
NOTHING_STORED = [
    ("shared", "the program's one instance"),
    ("forServices", "the program's one instance"),
    ("refresh", "a read of what is stored elsewhere"),
    ("fetch", "a read of what is stored elsewhere"),
    ("load", "reads what is stored"),
    ("reload", "reads what is stored"),
    ("save", "the writer the other operations call"),
    ("request", "asks the desktop for access; nothing is asked on Linux"),
    ("startRefreshing", "starts reading a service"),
    ("startPeriodicRefresh", "starts reading a service"),
    ("startBrowserSignIn", "its end stores the token; the sign-in's own tests restart over it"),
    ("cancel", "ends what runs; nothing was stored"),
    ("dismiss", "takes a status line away"),
    ("open", "starts another program"),
    ("reveal", "shows a file in the file manager"),
    ("launch", "starts another program"),
    ("activateApp", "raises another program's window"),
    ("quit", "asks another program to quit"),
    ("run", "does the shortcut's action in another program"),
    ("copy", "puts text on the clipboard, which the clipboard's history keeps"),
    ("send", "posts to a service, which keeps it"),
    ("setPresence", "sets the user's status at the service, which keeps it"),
    ("complete", "completes the task at its service, which keeps it"),
    ("signOut", "forgets the account's token; the secret store's own tests restart over it"),
    ("commit", "git keeps it in the repository"),
    ("push", "git keeps it at the remote"),
    ("pull", "git keeps it in the repository"),
    ("checkout", "git keeps it in the repository"),
    ("stage", "git keeps it in the repository's index"),
    ("unstage", "git keeps it in the repository's index"),
    ("applyTransition", "moves the issue at the service, which keeps it"),
    ("moveForward", "moves the issue at the service, which keeps it"),
    ("moveIssue", "moves the issue at the service, which keeps it"),
    ("beginShareRequest", "opens the share sheet; what it shares is marked by markSharedFilesHidden"),
    ("hold", "keeps the microphone warm while the popover is open"),
    ("release", "lets the microphone go"),
    ("requestPermissionAndRecord", "starts a recording; stopAndSave stores it"),
    ("startRecording", "starts a recording; stopAndSave stores it"),
    ("togglePlayback", "plays a memo"),
    ("finishForQuit", "ends a recording at quit"),
    ("start", "a running countdown ends with the program, as a stopped one"),
    ("pause", "a running countdown ends with the program, as a stopped one"),
    ("reset", "a running countdown ends with the program, as a stopped one"),
    ("switchTo", "the focus timer's phase ends with the program"),
    ("syncDurationIfIdle", "reads the stored duration"),
    ("stopAlarm", "silences the alarm"),
    ("bringPhaseEndAlertForward", "raises the alert"),
    ("trimToMaxCount", "keeps the stored memos within the chosen count, called as that count is stored"),
]

# Set aside by the whole name: "<Manager>::<operation>" and the reason.
NOTHING_STORED_EXACTLY = {
    "TessarineNotificationManager::show": "a passing message on the strip",
    "GitManager::setCommitDraft": "a message being typed lives while the program runs, as the Slack draft does",
    "TimerManager::setDuration": "the countdown's length at a start is the chosen default length, never the last one set",
    "ShareZoneManager::markSharedFilesHidden": "hides what was shared until the next drop purges it; the hiding "
                                               "itself is never stored",
    "TimerManager::applyDefaultDuration": "the default length it applies is itself a stored setting",
}

CLASS = re.compile(r"^\s*class\s+(\w+Manager)\b")


def operations(src):
    """{"Manager::operation": header} for the public non-const operations of each manager that code
    outside the managers' own files calls."""
    src = pathlib.Path(src)
    call = re.compile(r"(?:\.|->)\s*(\w+)\s*\(")
    called = set()
    for file in sorted(list(src.rglob("*.cpp")) + list(src.rglob("*.h"))):
        # A manager's own files, "FooManager+Part.cpp" included, are no caller of it.
        if not file.stem.split("+")[0].endswith("Manager"):
            called.update(call.findall(file.read_text(encoding="utf-8", errors="replace")))
    found = {}
    for header in sorted(src.rglob("*Manager.h")):
        for cls, method, _, const in declarations(header.read_text(encoding="utf-8", errors="replace")):
            if not const and method not in ("operator", cls) and method in called:
                found.setdefault(f"{cls}::{method}", header.relative_to(src.parent).as_posix())
    return found


def restarted(tests):
    marker = re.compile(r'"kept over a restart: (\w+::\w+)"')
    names = set()
    for root, _, files in os.walk(tests):
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as source:
                    names.update(marker.findall(source.read()))
    return names


def missing(src, tests):
    done = restarted(tests)
    verbs = [prefix for prefix, _ in NOTHING_STORED]
    return [f"{where}: {operation}" for operation, where in sorted(operations(src).items())
            if operation not in done and operation not in NOTHING_STORED_EXACTLY
            and not starts_with_verb(operation.split("::")[1], verbs)]


def main(arguments):
    expected = expected_run(arguments, missing, "operations without a restart")
    if expected is not None:
        return expected
    if len(arguments) != 2:
        print(__doc__)
        return 2
    found = operations(arguments[0])
    if len(found) < 40:
        print(f"only {len(found)} operations found: the walk does not read the managers it should")
        return 1
    lost = missing(*arguments)
    if lost:
        print("These operations change what the user stores and no test restarts over them (name one with "
              'SCOPED_TRACE("kept over a restart: <Manager>::<operation>")):')
        print("  " + "\n  ".join(lost))
        return 1
    done = restarted(arguments[1]) & set(found)
    print(f"{len(found)} operations called from outside the managers, {len(done)} restarted over:\n  "
          + "\n  ".join(sorted(done)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
