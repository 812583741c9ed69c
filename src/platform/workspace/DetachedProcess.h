#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

namespace tessarine::platform {

struct DetachedProcessRequest {
    // The program, an absolute path, run as it is: no shell, no PATH search.
    QString program;
    // Its arguments after the program name; argv[0] is the program.
    QStringList arguments;
    QString workingDirectory; // empty: the caller's
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // When set, this variable is put into the started process's environment holding that process's
    // own pid (which only the process itself knows before it runs).
    QString ownPidVariable;
    // Where its standard output and error go: this descriptor (left open for the caller to close),
    // or /dev/null when -1. Its standard input always reads /dev/null: it never shares this
    // program's terminal or log.
    int outputFd = -1;
    // When set, standard error goes to this descriptor instead (-1: /dev/null), so a caller can read
    // what the program prints while its complaints still go to the journal.
    std::optional<int> errorFd;
    // A stream into the journal under this name, opened where the program is started, for its
    // standard output (or its standard error alone when `journalErrorsOnly`).
    QString journalIdentifier;
    QString journalSocket = QStringLiteral("/run/systemd/journal/stdout");
    bool journalErrorsOnly = false;
};

// A stream into the system journal under `identifier`, as the desktops give the programs they start
// (systemd's stdout protocol on `socketPath`); -1 when there is no journal to write to. The caller
// closes it.
int openJournalStream(const QString& identifier,
                      const QString& socketPath = QStringLiteral("/run/systemd/journal/stdout"));

// Starts a program that outlives this one and leaves no zombie behind (a new session, reparented to
// init), with signal dispositions and mask reset and every descriptor but 0-2 closed. Returns its pid,
// or the errno of the failed start (exec failure included, reported before this returns).
std::expected<qint64, int> startDetachedProcess(const DetachedProcessRequest& request);

using DetachedStarted = std::function<void(std::expected<qint64, int> started)>;

// How the program is started from the main thread: as startDetachedProcess, on the launcher's own
// thread, one start after another in the order asked. A fork of this large program and the wait for
// the exec's answer took tens of milliseconds, and a program on a stalled mount holds the exec for as
// long as the mount does. The descriptors the request names are the launcher's from here on, closed
// once the start is done. `done` hears the outcome on the main thread, unless `context` is gone.
void startDetachedInBackground(DetachedProcessRequest request, QObject* context = nullptr, DetachedStarted done = {});

// Waits up to `bound` for the starts asked so far, as the program leaves; false when one still runs.
bool waitForLaunches(std::chrono::milliseconds bound);

} // namespace tessarine::platform
