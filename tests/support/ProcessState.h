#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>

namespace tessarine::testing {

// Whether a process runs and is no zombie: a program that ended is reparented to init, which may be
// slow to reap it, so "kill -0 succeeds" alone is not enough.
inline bool isProcessRunning(qint64 pid)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// Context switches of every thread of this process so far, or of the threads named `threadName`: each
// time one of them woke (or, unless `voluntaryOnly`, was made to wait for a CPU, which a loaded machine
// adds; bounds on it leave room for that). A thread that gave up its CPU to wait for something woke once
// for each voluntary switch.
inline qint64 threadWakeUps(bool voluntaryOnly = false, const QByteArray& threadName = {})
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!threadName.isEmpty()) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != threadName)
                continue;
        }
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(voluntaryOnly ? "voluntary_ctxt_switches:" : "") && line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

} // namespace tessarine::testing
