#pragma once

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

} // namespace tessarine::testing
