#include "platform/workspace/DesktopOpener.h"

#include "platform/files/NativePath.h"
#include "platform/log/LogCategories.h"
#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/DetachedProcess.h"

#include <QDesktopServices>
#include <QFileInfo>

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

bool openWithDesktopHandler(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (startQuietly(QStringLiteral("xdg-open"), {pathOrUrlArgument(url)}))
        return true;
    return QDesktopServices::openUrl(url);
}

} // namespace tessarine::platform
