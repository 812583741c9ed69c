/*
 * Looks up the desktop's settings program from environment variables and starts it at the given
 * pane. The lookup only builds a list, with the program first and its argument after it, and the
 * opener splits that list to start it. Having no command and failing to start are both reported to
 * LaunchFailures and answered with false.
 */
#include "widgets/media/PrivacySettings.h"

#include "platform/workspace/DesktopOpener.h"
#include "platform/workspace/LaunchFailures.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace tessarine::widgets::media {

std::optional<QStringList> privacySettingsCommand(const QString& pane, const QProcessEnvironment& environment)
{
    // The variable can hold several names: "ubuntu:GNOME" splits into two entries, and the second
    // one matches below.
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    const QStringList path = environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The search uses the PATH of the environment passed in; if that is empty, Qt searches the
    // process's own.
    auto find = [&](const QString& program) { return QStandardPaths::findExecutable(program, path); };
    if (desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) {
        const QString program = find(QStringLiteral("gnome-control-center"));
        if (!program.isEmpty())
            return QStringList{program, pane};
    }
    return std::nullopt;
}

bool openPrivacySettings(const QString& pane)
{
    const std::optional<QStringList> command = privacySettingsCommand(pane);
    if (!command) {
        platform::LaunchFailures::report(QStringLiteral("the privacy settings"),
                                         QStringLiteral("this desktop has no settings program for them"));
        return false;
    }
    if (!platform::startQuietly(command->first(), command->mid(1))) {
        platform::LaunchFailures::report(QStringLiteral("the privacy settings"),
                                         QFileInfo(command->first()).fileName()
                                             + QStringLiteral(" could not be started"));
        return false;
    }
    return true;
}

} // namespace tessarine::widgets::media
