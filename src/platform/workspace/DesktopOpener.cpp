#include "platform/workspace/DesktopOpener.h"

#include "platform/files/NativePath.h"
#include "platform/log/LogCategories.h"
#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/ExecLine.h"
#include "platform/workspace/LaunchFailures.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <cstring>

#include <unistd.h>

namespace tessarine::platform {

bool startQuietly(const QString& program, const QStringList& arguments)
{
    const QString resolved = resolvedProgram(program);
    if (resolved.isEmpty() || !QFileInfo(resolved).isExecutable())
        return false;
    DetachedProcessRequest request;
    request.program = resolved;
    request.arguments = arguments;
    request.outputFd = openJournalStream(QFileInfo(program).fileName());
    const auto started = startDetachedProcess(request);
    if (request.outputFd >= 0)
        ::close(request.outputFd);
    if (!started)
        qCWarning(lcWorkspace) << "Could not start" << QFileInfo(program).fileName();
    return started.has_value();
}

namespace {

// The Exec line with its file codes turned into address codes: a local path is a valid address, so
// one list serves both.
QString filesAsAddresses(const QString& exec)
{
    QString out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[i + 1];
            out += QLatin1Char('%');
            out += code == QLatin1Char('f') ? QLatin1Char('u') : code == QLatin1Char('F') ? QLatin1Char('U') : code;
            ++i;
            continue;
        }
        out += exec[i];
    }
    return out;
}

} // namespace

bool startEntryWith(const DesktopEntry& entry, const QStringList& items,
                    const std::function<QString(const QString& name)>& findExecutable)
{
    const QString exec = filesAsAddresses(entry.exec);
    const bool takesMany = exec.contains(QLatin1String("%U"));
    const bool takesOne = exec.contains(QLatin1String("%u"));
    QList<QStringList> batches;
    if (takesMany || !takesOne) {
        batches << items;
    } else {
        for (const QString& item : items)
            batches << QStringList{item};
    }
    for (const QStringList& batch : std::as_const(batches)) {
        auto args = parseExecLine(exec, ExecFields{entry.icon, entry.displayName(), entry.filePath, batch});
        if (!args || args->isEmpty()) {
            LaunchFailures::report(entry.displayName(), args ? QStringLiteral("its command line is empty")
                                                             : execLineErrorText(args.error()));
            return false;
        }
        if (!takesMany && !takesOne)
            *args << batch;
        const QString name = args->takeFirst();
        const QString program = findExecutable ? findExecutable(name) : resolvedProgram(name);
        if (program.isEmpty()) {
            LaunchFailures::report(entry.displayName(), QStringLiteral("its program is not installed"));
            return false;
        }
        DetachedProcessRequest request;
        request.program = QFileInfo(program).absoluteFilePath();
        request.arguments = *args;
        request.workingDirectory = entry.workingDirectory;
        request.outputFd = openJournalStream(entry.id);
        const auto started = startDetachedProcess(request);
        if (request.outputFd >= 0)
            ::close(request.outputFd);
        if (!started) {
            LaunchFailures::report(entry.displayName(), QStringLiteral("it could not be started: ")
                                                            + QString::fromLocal8Bit(std::strerror(started.error())));
            return false;
        }
    }
    return true;
}

bool openWithDesktopHandler(const QUrl& url)
{
    if (!url.isValid()) {
        LaunchFailures::report(url.toDisplayString(), QStringLiteral("it is no valid address"));
        return false;
    }
    if (startQuietly(QStringLiteral("xdg-open"), {pathOrUrlArgument(url)}) || QDesktopServices::openUrl(url))
        return true;
    LaunchFailures::report(url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toDisplayString(),
                           QStringLiteral("nothing on this computer opens it"));
    return false;
}

} // namespace tessarine::platform
