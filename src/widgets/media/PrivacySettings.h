#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::widgets::media {

// The program and arguments that open the desktop's privacy settings for "camera" or "microphone",
// where the desktop is one whose settings we know; none otherwise (the button is then hidden).
std::optional<QStringList>
privacySettingsCommand(const QString& pane,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// Starts it, detached, as an argument list.
bool openPrivacySettings(const QString& pane);

} // namespace tessarine::widgets::media
