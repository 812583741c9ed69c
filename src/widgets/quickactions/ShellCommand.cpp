#include "widgets/quickactions/ShellCommand.h"

#include "platform/workspace/DesktopOpener.h"
#include "platform/workspace/LaunchFailures.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>

#include <cerrno>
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
    const QFileInfo shell(program);
    if (!shell.isAbsolute() || !shell.isFile() || !shell.isExecutable()) {
        platform::LaunchFailures::reportMessage(
            QStringLiteral("Could not run the action's command: %1 could not be started (%2)")
                .arg(shell.fileName(), QString::fromLocal8Bit(std::strerror(ENOENT))));
        return false;
    }
    // The shell's own "not found" goes to the journal with the rest of its output; its exit status
    // says the same here, where the user looks.
    const QString shown = command.size() > 60 ? command.left(59) + QStringLiteral("…") : command;
    return platform::startHeard(program, {QStringLiteral("-c"), command}, [shown](std::optional<int> status) {
        if (status != 126 && status != 127)
            return;
        qCWarning(lcQuickActions) << "The action's command ended with status" << *status;
        platform::LaunchFailures::reportMessage(
            QStringLiteral("Could not run the action's command “%1”: %2")
                .arg(shown, *status == 127 ? QStringLiteral("a program it names is not installed")
                                           : QStringLiteral("a program it names cannot be run")));
    });
}

} // namespace tessarine::widgets::quickactions
