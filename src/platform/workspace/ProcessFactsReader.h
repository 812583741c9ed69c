#pragma once

#include <QString>

#include <optional>

namespace tessarine::platform {

// What the process table tells about one running process.
struct ProcessFacts {
    qint64 pid = 0;
    // Clock ticks after boot when it started: with the pid, names the process even after the pid is
    // reused by another.
    quint64 startTime = 0;
    // GIO_LAUNCHED_DESKTOP_FILE and GIO_LAUNCHED_DESKTOP_FILE_PID from its environment. The file names
    // the entry a launcher started; the pid says which process it started, since children inherit the
    // variable.
    QString launchedDesktopFile;
    qint64 launchedDesktopFilePid = 0;
    // The executable it runs (/proc/<pid>/exe), empty when it cannot be read.
    QString executable;
};

// Reads /proc (or a folder laid out like it, for tests). Processes of other users, and processes
// that ended, give none or what could be read.
class ProcessFactsReader {
public:
    explicit ProcessFactsReader(QString procRoot = QStringLiteral("/proc"));

    std::optional<quint64> startTime(qint64 pid) const;
    std::optional<ProcessFacts> facts(qint64 pid) const;

private:
    QString m_root;
};

} // namespace tessarine::platform
