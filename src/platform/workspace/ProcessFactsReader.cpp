#include "platform/workspace/ProcessFactsReader.h"

#include <QFile>
#include <QFileInfo>

namespace tessarine::platform {

namespace {

// An environment block larger than this is read only up to it; the variables looked for come from the
// launcher and sit near its start in practice, and a huge block is no reason to stall.
constexpr qint64 kMaxEnvironmentBytes = 256 * 1024;

} // namespace

ProcessFactsReader::ProcessFactsReader(QString procRoot) : m_root(std::move(procRoot))
{
}

std::optional<quint64> ProcessFactsReader::startTime(qint64 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    QFile stat(m_root + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.read(4096);
    // The command name in parentheses may hold spaces and parentheses itself: fields count from the
    // last closing one. Start time is field 22, the 20th after it.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const quint64 value = fields[19].toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

std::optional<ProcessFacts> ProcessFactsReader::facts(qint64 pid) const
{
    const std::optional<quint64> started = startTime(pid);
    if (!started)
        return std::nullopt;
    ProcessFacts facts;
    facts.pid = pid;
    facts.startTime = *started;
    const QString base = m_root + QLatin1Char('/') + QString::number(pid);

    QFile environ(base + QStringLiteral("/environ"));
    if (environ.open(QIODevice::ReadOnly)) {
        const QByteArray block = environ.read(kMaxEnvironmentBytes);
        for (const QByteArray& pair : block.split('\0')) {
            if (pair.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
                facts.launchedDesktopFile = QFile::decodeName(pair.mid(26));
            else if (pair.startsWith("GIO_LAUNCHED_DESKTOP_FILE_PID="))
                facts.launchedDesktopFilePid = pair.mid(30).toLongLong();
        }
    }

    QString exe = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
    // A program replaced on disk while it runs (an upgrade) reads as "<path> (deleted)".
    const QString deleted = QStringLiteral(" (deleted)");
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    facts.executable = exe;
    return facts;
}

} // namespace tessarine::platform
