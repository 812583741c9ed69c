#pragma once

// What the git benchmarks share: git without the machine's configuration, and a git manager over an
// isolated settings store.

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/process/ProcessRunner.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessarine::benchmarks {

inline const QString kGit = QStringLiteral("/usr/bin/git");

inline QProcessEnvironment quietGit()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Bench"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("bench@example.test"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Bench"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("bench@example.test"));
    // No housekeeping in the background while the folders are measured or removed.
    environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("gc.auto"));
    environment.insert(QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("0"));
    return environment;
}

// One git run in `directory`, as the runner reports it.
inline platform::ProcessResult runGit(const QString& directory, const QStringList& arguments)
{
    platform::ProcessRequest request;
    request.program = kGit;
    request.arguments = arguments;
    request.workingDirectory = directory;
    request.environment = quietGit();
    request.timeout = std::chrono::minutes(10);
    return platform::ProcessRunner::run(request);
}

// A git manager with its own in-memory settings; polls and watches only when asked to.
struct BenchManager {
    explicit BenchManager(bool polling = false) : BenchManager(polling, {}) {}
    // `adjust` changes the options before the manager is made.
    BenchManager(bool polling, const std::function<void(widgets::git::GitManager::Options&)>& adjust)
    {
        widgets::git::GitManager::Options options;
        options.gitPath = [] { return std::optional<QString>(kGit); };
        options.startPolling = polling;
        options.safetyPollInterval = std::chrono::minutes(10);
        if (adjust)
            adjust(options);
        manager = std::make_unique<widgets::git::GitManager>(store, options);
    }

    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets,
                                        [] { return std::optional<QSizeF>(QSizeF(1512, 982)); }};
    std::unique_ptr<widgets::git::GitManager> manager;
};

} // namespace tessarine::benchmarks
