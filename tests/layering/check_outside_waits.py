#!/usr/bin/env python3
"""Finds places that wait on the outside world: a child program, a D-Bus service, a reply.

The main thread never waits on another program or service: a hung gsettings, a portal that does not
answer, a keyring asking for a password would freeze every widget for as long as they take. Work that
must wait runs on the program's workers (platform/work/WorkerPool.h: runInBackground, the process
runner's runAsync) or asks without waiting (asyncCall and a QDBusPendingCallWatcher, a QProcess's
signals). This names each place in src/ that waits in place: a process run to its end or waited for,
a shell command, a blocking D-Bus call, an event loop spun for an answer. A place that provably runs
on a worker, or that the program reaches only as it leaves, is listed below with its reason.

  check_outside_waits.py SRC_DIR            checks the tree, exits 1 naming each place
  check_outside_waits.py --expect FILE SRC_DIR
                                            exits 0 only when the places found are exactly the lines
                                            of FILE (the check's own test over a fixture tree)
"""

import re
import sys

import source_scan

PATTERNS = [
    ("a child program run to its end", re.compile(r"\bProcessRunner::run\s*\(|\bQProcess::execute\s*\(")),
    ("a wait for a child program or a reply",
     re.compile(r"(?:\.|->)\s*waitFor(?:Started|Finished|ReadyRead|BytesWritten)\s*\(")),
    ("a shell command", re.compile(r"(?:\bstd::|(?:^|[=(,;!{?]|\breturn)\s*)(?:system|popen)\s*\(")),
    ("a blocking D-Bus call",
     re.compile(r"\bQDBus::Block(?:WithGui)?\b|\bQDBusInterface\b|\bcallWithArgumentList\s*\("
                r"|\b\w*(?:[bB]us|[sS]ession|[cC]onnection)\w*(?:\(\))?\s*(?:\.|->)\s*call\s*\("
                r"|\b(?:isServiceRegistered|registeredServiceNames|activatableServiceNames|serviceOwner|servicePid"
                r"|startService)\s*\(")),
    ("an event loop spun for an answer", re.compile(r"\bQEventLoop\s+\w+\s*[;({]")),
]

# Where such a wait is allowed, each with its reason. A path alone allows the whole file; a path with a
# line's text allows that line only, so a new wait in the same file is still found.
ALLOWED = [
    ("src/platform/process/ProcessRunner.cpp", None,
     "the process runner itself: run() holds the thread that calls it, and every call of run() is named "
     "by this check"),
    ("src/desktop/DesktopClutterWallpaper.cpp",
     "const platform::ProcessResult result = platform::ProcessRunner::run(request);",
     "GnomeWallpaperSource::read (gsettings): called only inside reload()'s runInBackground job"),
    ("src/widgets/git/GitRunner.cpp", "return platform::ProcessRunner::run(request);",
     "runGitQuery: git's queries run in jobs on the git pool (status runs, listings) or the worker pool "
     "(the strip's snapshot)"),
    ("src/widgets/git/GitManager+Operations.cpp",
     "[&](const QString&) { result = platform::ProcessRunner::run(request); });",
     "runGitAsync: inside its job on the git pool"),
    ("src/widgets/desk/QuickControlBackends.cpp", "return platform::ProcessRunner::run(resolved);",
     "the quick controls' backends run only inside QuickControlActions' runInBackground steps"),
    ("src/widgets/desk/QuickControlBackends.cpp",
     "const QDBusReply<uint> cookie = m_session.call(call, QDBus::Block, kServiceTimeoutMs);",
     "the sleep inhibitor runs only inside QuickControlActions' runInBackground steps"),
    ("src/widgets/desk/QuickControlBackends.cpp",
     "const QDBusReply<QDBusUnixFileDescriptor> lock = m_system.call(call, QDBus::Block, kServiceTimeoutMs);",
     "the sleep inhibitor runs only inside QuickControlActions' runInBackground steps"),
    ("src/widgets/desk/QuickControlBackends.cpp", "m_session.call(call, QDBus::Block, kServiceTimeoutMs);",
     "the sleep inhibitor runs only inside QuickControlActions' runInBackground steps"),
    ("src/platform/accessibility/MenuInvoker.cpp",
     "const QDBusMessage reply = m_bus.call(message, QDBus::Block, int(std::min<qint64>(m_timeoutMs, left)));",
     "the menu walk: invoke() runs on workers (QuickActionManager hands each click to runInBackground)"),
    ("src/platform/accessibility/MenuInvoker.cpp",
     "const std::optional<bool> on = statusIsOn(session.call(statusQuery(), QDBus::Block, m_options.timeoutMs));",
     "enableAccessibility: called by invoke() on a worker; the main thread's prepare() asks without waiting"),
    ("src/platform/accessibility/MenuInvoker.cpp",
     "if (session.call(enableRequest(), QDBus::Block, m_options.timeoutMs).type() == QDBusMessage::ReplyMessage)",
     "enableAccessibility: called by invoke() on a worker; the main thread's prepare() asks without waiting"),
    ("src/platform/accessibility/MenuInvoker.cpp",
     "const QDBusMessage reply = session.call(message, QDBus::Block, m_options.timeoutMs);",
     "accessibilityBus: called by invoke() on a worker"),
    ("src/platform/x11/AppearanceSource.cpp",
     "const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);",
     "readPortalOn: the program's source reads on the thread askAhead() starts before anything asks for it; "
     "the source made with a bus, and its refresh(), read in place for tests, and the program makes neither"),
    ("src/strip/OutsideDrops.cpp", "QEventLoop wait;",
     "a drop from another program: the program's events go on while the drop waits for its read on a "
     "worker (bounded by the selection reader), since the dragging program lets go of its data once the "
     "drop is answered"),
    ("src/platform/secrets/KeychainSecretStore.cpp", "QEventLoop loop;",
     "runJob: the synchronous read, write and remove; the program's stores use readLater and writeLater, "
     "which never wait"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     "const QDBusReply<bool> registered = busInterface->isServiceRegistered(name);",
     "serviceReachable: asked only by the synchronous read, write and remove (see runJob)"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     "const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();",
     "serviceReachable: asked only by the synchronous read, write and remove (see runJob)"),
    ("src/platform/net/HttpClient.cpp", "QEventLoop loop;",
     "sendAndWait: for tests and the readers' corpus tool; the program's clients use send()"),
    ("src/platform/mpris/MprisPlayers.cpp",
     "return bus.call(message, QDBus::Block, m_timeoutMs).type() == QDBusMessage::ReplyMessage;",
     "setVolumeBlocking: still on the GUI thread, as the program leaves only: the video remote puts the "
     "music's volume back, bounded by the player's call timeout, before the process goes"),
    ("src/widgets/media/VoiceMemoManager.cpp", "QEventLoop loop;",
     "finishForQuit: still on the GUI thread, as the program leaves only (the main loop has ended): the "
     "recorder completes the memo's file, bounded"),
    ("src/palette/FileSearchIndexStore.cpp", "m_scan.waitForFinished();",
     "the index's destructor waits for its cancelled scan; the program's index lives as long as the process"),
]


def find(src, allowed=None):
    return source_scan.find(src, PATTERNS, allowed if allowed is not None else source_scan.Allowed(ALLOWED), blank_strings=True)


def main(arguments):
    early = source_scan.expect_or_usage(arguments, find, "waits", __doc__)
    if early is not None:
        return early
    allowed = source_scan.Allowed(ALLOWED)
    found = find(arguments[0], allowed)
    return source_scan.report(
        "check_outside_waits.py", found,
        ("Waits on the outside world in place (run them on a worker with platform/work/WorkerPool.h or "
         "ProcessRunner::runAsync, ask D-Bus with asyncCall, or list the place in tests/layering/"
         "check_outside_waits.py with its reason):"),
        f"No wait on the outside world outside the allowed places ({len(ALLOWED)} allowed)",
        allowed.stale())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
