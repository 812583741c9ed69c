#pragma once

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"

#include <QFile>

#include <memory>

// What the team widgets' secret-service tests share: the program's settings as a start builds them,
// over a real preferences file and the secret store under test.
namespace tessarine::widgets::team::testing {

inline const QString kSecretTestService = QStringLiteral("vantorel.Tessarine.test");

struct SecretTestProgram {
    SecretTestProgram(platform::SecretStore& secrets, const QString& preferencesPath)
        : defaults(std::make_unique<platform::FilePreferencesStorage>(preferencesPath))
        , store(defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); })
    {
    }
    platform::UserDefaults defaults;
    platform::NotificationCenter center;
    settings::WidgetSettingsStore store;
};

inline QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tessarine::widgets::team::testing
