#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <expected>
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

} // namespace tessarine::platform
