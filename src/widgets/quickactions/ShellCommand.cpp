#include "widgets/quickactions/ShellCommand.h"

#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/LaunchFailures.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>

#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcQuickActions)

namespace tessarine::widgets::quickactions {

QString shellProgramFor(const std::function<bool(const QString& path)>& isExecutableFile, const QString& shellVariable)
{
    const QString zsh = QStringLiteral("/bin/zsh");
    if (isExecutableFile(zsh))
        return zsh;
    if (QFileInfo(shellVariable).isAbsolute() && isExecutableFile(shellVariable))
        return shellVariable;
    return QStringLiteral("/bin/sh");
}

QString systemShellProgram()
{
    return shellProgramFor(
        [](const QString& path) {
            const QFileInfo file(path);
            return file.isFile() && file.isExecutable();
        },
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("SHELL")));
}

bool startShellCommand(const QString& program, const QString& command)
{
    platform::DetachedProcessRequest request;
    request.program = program;
    request.arguments = {QStringLiteral("-c"), command};
    const auto started = platform::startDetachedProcess(request);
    if (!started) {
        platform::LaunchFailures::reportMessage(
            QStringLiteral("Could not run the action's command: %1 could not be started (%2)")
                .arg(QFileInfo(program).fileName(), QString::fromLocal8Bit(std::strerror(started.error()))));
        return false;
    }
    return true;
}

} // namespace tessarine::widgets::quickactions
