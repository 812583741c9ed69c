#!/usr/bin/env python3
"""Finds the places that read a service's answer on the main thread.

An answer may be as large as its request's cap (megabytes): decoding it on the main thread froze every
widget for seconds. HttpClient::sendParsed reads the answer on a worker and hands the main thread only
what is kept of it; the plain send() hands the main thread the whole body. The same holds for the other
ways answers come in: a D-Bus reply waited for with a watcher or read as a QDBusReply (read what a
service sends on a worker with runInBackground, as MprisPlayers::callReading does), and a WebSocket's
messages (DevToolsAutomation reads each on a worker and acts on them in order). This names every such
place in src/ outside the listed ones, each of which reads no more than its reason says.

  check_service_answers.py SRC_DIR     checks the tree, exits 1 naming each place
  check_service_answers.py --selftest  shows the pattern finds what it must and nothing else
"""

import re
import sys

import source_scan

PATTERNS = [
    ("an answer handed whole to the main thread",
     re.compile(r"\b\w*[hH]ttp\w*\s*(?:\.|->)\s*send\s*\(|\bHttpClient::shared\(\)\s*\.\s*send\s*\(")),
    ("a D-Bus answer read on the main thread", re.compile(r"\bnew\s+QDBusPendingCallWatcher\b|\bQDBusReply\s*<")),
    ("a WebSocket's messages read on the main thread", re.compile(r"&QWebSocket::(?:text|binary)MessageReceived\b")),
]

# Where send() stays, each with what its callback reads.
ALLOWED = [
    ("src/configure/BetaFeedback.cpp", "m_http.send(", "the feedback post: only the status is read"),
    ("src/platform/browser/BrowserTabs.cpp", "m_http.send(",
     "activating or opening a tab: only whether it succeeded is read"),
    ("src/platform/browser/DevToolsAutomation.cpp", "m_http.send(",
     "the browser's version document: capped at 64 KB, one small object"),
    ("src/widgets/media/MusicArtwork.cpp", "m_http.send(",
     "a picture: its bytes go to the picture kit, which decodes them on its worker"),
    ("src/platform/accessibility/MenuInvoker.cpp",
     "auto* query = new QDBusPendingCallWatcher(session.asyncCall(statusQuery(), timeout));",
     "whether the accessibility bus is on: one boolean"),
    ("src/platform/accessibility/MenuInvoker.cpp",
     "auto* set = new QDBusPendingCallWatcher(session.asyncCall(enableRequest(), timeout));",
     "turning the accessibility bus on: only whether it succeeded"),
    ("src/platform/workspace/DesktopWorkspace.cpp", "auto* watcher = new QDBusPendingCallWatcher(call, context);",
     "only whether the file manager answered"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     "const QDBusReply<bool> registered = busInterface->isServiceRegistered(name);", "the bus daemon's boolean"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     "const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();",
     "the bus daemon's own list of names"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     'auto* running = new QDBusPendingCallWatcher(ask("ListNames"), &m_guard);', "the bus daemon's own list of names"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     'auto* startable = new QDBusPendingCallWatcher(ask("ListActivatableNames"), &m_guard);',
     "the bus daemon's own list of names"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     "auto* aliasWatcher = new QDBusPendingCallWatcher(bus().asyncCall(alias, timeout), &m_guard);",
     "one object path"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     "auto* lockWatcher = new QDBusPendingCallWatcher(bus().asyncCall(locked, timeout), &m_guard);", "one boolean"),
    ("src/platform/secrets/KeychainSecretStore.cpp",
     "auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, std::min(m_timeoutMs, 2000)), &m_guard);",
     "one object path"),
    ("src/platform/messages/MessageSender.cpp",
     "new QDBusPendingCallWatcher(m_connection.asyncCall(call, static_cast<int>(m_timeout.count())), this);",
     "the paired devices' ids, a device's one capability flag, a send's result"),
    ("src/platform/alerts/AlertPresenter.cpp", "auto* watcher = new QDBusPendingCallWatcher(",
     "the notification server's capabilities: a few words"),
    ("src/platform/alerts/AlertPresenter.cpp",
     "auto* watcher = new QDBusPendingCallWatcher(m_presenter.m_bus.asyncCall(call, kLateNotifyWaitMs), this);",
     "one notification id"),
    ("src/platform/mpris/MprisPlayers.cpp",
     "auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, m_timeoutMs), this);",
     "what a player sends goes on to a worker (callReading); the rest: the bus daemon's names, a volume, "
     "a command's result"),
    ("src/app/StatusItem.cpp",
     'new QDBusPendingCallWatcher(bus->asyncCall(QStringLiteral("NameHasOwner"), kStatusNotifierWatcher), this);',
     "one boolean"),
    ("src/widgets/desk/QuickControlBackends.cpp",
     "const QDBusReply<uint> cookie = m_session.call(call, QDBus::Block, kServiceTimeoutMs);", "one number"),
    ("src/widgets/desk/QuickControlBackends.cpp",
     "const QDBusReply<QDBusUnixFileDescriptor> lock = m_system.call(call, QDBus::Block, kServiceTimeoutMs);",
     "one file descriptor"),
    ("src/platform/browser/BrowserTabs.cpp",
     "connect(socket, &QWebSocket::textMessageReceived, socket, [finish](const QString& message) {",
     "the answer to one navigation, the socket capped at 64 KB"),
    ("src/platform/browser/DevToolsAutomation.cpp",
     "connect(socket, &QWebSocket::textMessageReceived, this, &DevToolsAutomation::onMessage);",
     "onMessage reads each message on a worker"),
]


def find(src, allowed=None):
    return source_scan.find(src, PATTERNS, allowed if allowed is not None else source_scan.Allowed(ALLOWED),
                            blank_strings=True)


def selftest():
    found = ["m_http.send(", "return http.send(std::move(request), [](const HttpResult&) {});",
             "auto* call = m_services.http.send(", "m_http->send(request, done, this);",
             "HttpClient::shared().send(request, done);",
             "auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);",
             "const QDBusReply<QVariantMap> reply = interface.call(QStringLiteral(\"GetAll\"));",
             "connect(socket, &QWebSocket::binaryMessageReceived, this, &Feed::onFrame);"]
    passed = ["m_http.sendParsed(", "// m_http.send( was here", "sender.send(number, text, done);",
              "QString text = \"m_http.send(\";", "socket->sendTextMessage(text);",
              "const QDBusPendingReply<QStringList> reply = *w;", "#include <QDBusPendingCallWatcher>",
              "connect(watcher, &QDBusPendingCallWatcher::finished, this, [] {});"]
    wrong = [line for line in found if not any(p.search(source_scan.code_of(line, True)) for _, p in PATTERNS)]
    wrong += [line for line in passed if any(p.search(source_scan.code_of(line, True)) for _, p in PATTERNS)]
    for line in wrong:
        print("the check is wrong about:", line)
    return 1 if wrong else 0


def main(arguments):
    if arguments == ["--selftest"]:
        return selftest()
    if len(arguments) != 1:
        print(__doc__)
        return 2
    allowed = source_scan.Allowed(ALLOWED)
    found = find(arguments[0], allowed)
    return source_scan.report(
        "check_service_answers.py", found,
        ("Answers read on the main thread (read them on a worker with HttpClient::sendParsed, or list the "
         "place in tests/layering/check_service_answers.py with what it reads):"),
        f"Every service's answer is read on a worker, outside the {len(ALLOWED)} allowed places",
        allowed.stale())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
