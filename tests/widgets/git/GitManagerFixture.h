#pragma once

#include "widgets/git/GitManager.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/GitRepo.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tessarine::widgets::git {

// A git manager over an isolated settings store and a temporary HOME, with real git (or a stand-in)
// and recorders in place of the desktop. git sees no system or user configuration.
class GitManagerTest : public ::testing::Test {
protected:
    GitManagerTest()
        : m_noSystemConfig("GIT_CONFIG_NOSYSTEM", "1")
        , m_noGlobalConfig("GIT_CONFIG_GLOBAL", "/dev/null")
        , m_noPrompt("GIT_TERMINAL_PROMPT", "0")
        , m_locale("LC_ALL", "C")
        , defaults(platform::UserDefaults::inMemory())
        , store(std::make_unique<settings::WidgetSettingsStore>(
              *defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); }))
    {
    }

    GitManager::Options options(std::optional<QString> git = QStringLiteral("/usr/bin/git"))
    {
        GitManager::Options o;
        o.gitPath = [git] { return git; };
        o.askpassProgramDir = askpassProgramDir;
        o.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        o.launchApp = [this](const QString& path) -> std::expected<void, QString> {
            launched.append(path);
            return {};
        };
        o.startPolling = false;
        return o;
    }

    GitManager& makeManager(std::optional<QString> git = QStringLiteral("/usr/bin/git"))
    {
        manager = std::make_unique<GitManager>(*store, options(std::move(git)));
        return *manager;
    }

    // Turns the event loop until every status run started so far (a view's first refresh, an
    // operation's own) has landed, so the next one to land is one started after this, and the
    // watches those runs asked for are set (a busy machine may set them well after the run lands).
    ::testing::AssertionResult statusRunsLanded(int timeoutMs = 60000)
    {
        QSignalSpy finished(manager.get(), &GitManager::statusRunFinished);
        QDeadlineTimer deadline(timeoutMs);
        while (manager->isStatusRunInFlight() && !deadline.hasExpired())
            finished.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        if (manager->isStatusRunInFlight())
            return ::testing::AssertionFailure() << "a status run did not land";
        if (!tessarine::testing::waitUntil([this] { return manager->watchesApplied(); },
                                           int(std::max<qint64>(1, deadline.remainingTime()))))
            return ::testing::AssertionFailure() << "the watches were not set";
        return ::testing::AssertionSuccess();
    }

    // Refreshes and waits until this run and every run started before it have landed, so the
    // status read is the one taken now.
    ::testing::AssertionResult refreshAndWait(int timeoutMs = 60000)
    {
        QSignalSpy finished(manager.get(), &GitManager::statusRunFinished);
        manager->refresh();
        if (!manager->isStatusRunInFlight() && finished.isEmpty())
            return ::testing::AssertionFailure() << "no status run started";
        return statusRunsLanded(timeoutMs);
    }

    // Runs an operation and turns the event loop until it reports done.
    template <typename Operation>
    ::testing::AssertionResult runAndWait(Operation&& operation, int timeoutMs = 60000)
    {
        bool done = false;
        operation([&done] { done = true; });
        QDeadlineTimer deadline(timeoutMs);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!done)
            return ::testing::AssertionFailure() << "operation did not finish";
        return ::testing::AssertionSuccess();
    }

    void select(const QString& path) { gitSettings::setSelectedRepoPath(*store, path); }

    // A git stand-in: `script` (a shell script) under the temporary HOME, executable; its path.
    QString writeStandIn(const QString& name, const QString& script)
    {
        const QString path = home.path() + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
            return QString();
        file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Repositories made with `git init` (and one empty commit on "main") in `folder`, by name.
    static QStringList makeRepositories(const QString& folder, const QStringList& names)
    {
        QDir().mkpath(folder);
        QStringList paths;
        for (const QString& name : names) {
            const QString path = folder + u'/' + name;
            if (!::tessarine::testing::GitRepo::run(folder, {QStringLiteral("init"), QStringLiteral("--quiet"),
                                                             QStringLiteral("--initial-branch=main"), path})
                     .ok()
                || !::tessarine::testing::GitRepo::run(path, {QStringLiteral("commit"), QStringLiteral("--quiet"),
                                                              QStringLiteral("--allow-empty"), QStringLiteral("-m"),
                                                              QStringLiteral("x")})
                        .ok())
                return {};
            paths.append(path);
        }
        return paths;
    }

    // A Git app: a desktop entry under the temporary HOME.
    QString writeDesktopEntry(const QString& name, const QString& icon = QString())
    {
        const QString path = home.file(QStringLiteral("applications/client.desktop"));
        QFile entry(path);
        if (entry.open(QIODevice::WriteOnly)) {
            entry.write("[Desktop Entry]\nName=" + name.toUtf8() + "\nExec=client\n");
            if (!icon.isEmpty())
                entry.write("Icon=" + icon.toUtf8() + "\n");
        }
        return path;
    }

    // Another clone of `remote` adds a commit and pushes it, so the selected repository falls behind.
    static ::testing::AssertionResult pushFromAnotherClone(const ::tessarine::testing::GitRepo& remote,
                                                           const QString& file)
    {
        ::tessarine::testing::GitRepo other;
        if (!other.git({QStringLiteral("pull"), QStringLiteral("--quiet"), remote.fileUrl(), QStringLiteral("main")})
                 .ok())
            return ::testing::AssertionFailure() << "pull into the other clone";
        other.writeFile(file, "theirs\n");
        other.commitAll(QStringLiteral("theirs"));
        if (!other.git({QStringLiteral("push"), QStringLiteral("--quiet"), remote.fileUrl(), QStringLiteral("main")})
                 .ok())
            return ::testing::AssertionFailure() << "push from the other clone";
        return ::testing::AssertionSuccess();
    }
    void watch(const QStringList& folders)
    {
        QByteArrayList bookmarks;
        for (const QString& folder : folders)
            bookmarks.append(platform::Bookmarks::createFromPath(folder).value());
        gitSettings::watchedFolderBookmarks.set(*store, bookmarks);
    }

    ::tessarine::testing::TempHome home;
    ::tessarine::testing::EnvGuard m_noSystemConfig;
    ::tessarine::testing::EnvGuard m_noGlobalConfig;
    ::tessarine::testing::EnvGuard m_noPrompt;
    ::tessarine::testing::EnvGuard m_locale;
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    std::unique_ptr<settings::WidgetSettingsStore> store;
    QString askpassProgramDir = QStringLiteral(TESSARINE_ASKPASS_DIR);
    QList<QUrl> opened;
    QStringList launched;
    std::unique_ptr<GitManager> manager;
};

} // namespace tessarine::widgets::git
