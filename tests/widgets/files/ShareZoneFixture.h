#pragma once

#include "FilesFixture.h"
#include "platform/share/ShareTargets.h"
#include "platform/work/WorkerPool.h"
#include "support/WaitUntil.h"
#include "widgets/files/ShareZoneManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>

namespace tessarine::widgets::files::testing {

// Targets that record every share and report only when a test says so.
class FakeShareTargets : public platform::ShareTargets {
public:
    struct Call {
        QString target;
        QList<QUrl> items;
        std::function<void(platform::ShareReport)> done;
    };
    QList<platform::ShareTarget> offered{{QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("edit-copy")}};
    QList<Call> calls;

    QList<platform::ShareTarget> targets(const QList<QUrl>&) const override { return offered; }
    void share(const QString& target, const QList<QUrl>& items,
               std::function<void(platform::ShareReport)> done) override
    {
        calls.append({target, items, std::move(done)});
    }
};

// Runs queued work (a drop's additions, a coordinator's evaluation) to the end.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The share zone's stores over a temporary HOME: the inbox lies in its XDG data folder, unless a test
// takes the data folder away.
class ShareZoneTest : public FilesTest {
protected:
    // A share menu reads its targets, and a drop copies, on the program's workers, which hold the
    // fixture's targets and stores by reference: they must end before those go. A busy machine can
    // leave one queued past the end of its test.
    void TearDown() override
    {
        EXPECT_TRUE(platform::workerPool().waitForDone(30000)) << "a worker outlived its test";
        FilesTest::TearDown();
    }
    ShareZoneManager& shareZone()
    {
        if (!m_shareZone)
            m_shareZone = std::make_unique<ShareZoneManager>(
                *defaults, clock, counting.grants(),
                [this]() -> std::optional<QString> {
                    if (noDataFolder)
                        return std::nullopt;
                    return home.dataHome() + QStringLiteral("/vantorel.Tessarine");
                },
                m_copier);
        return *m_shareZone;
    }
    ShareZoneSettingsStore& shareZoneSettings()
    {
        if (!m_shareZoneSettings)
            m_shareZoneSettings = std::make_unique<ShareZoneSettingsStore>(*defaults);
        return *m_shareZoneSettings;
    }
    void relaunchShareZone() { m_shareZone.reset(); }
    // Copies with `copier` from now on (the store is made anew).
    void useCopier(ShareZoneManager::Copier copier)
    {
        m_copier = std::move(copier);
        relaunchShareZone();
    }
    // Runs queued work and waits, with a generous bound, until every dropped file's copy is listed.
    void settleDrops()
    {
        settle();
        EXPECT_TRUE(tessarine::testing::waitUntil([this] { return !shareZone().isAdding(); }));
        settle();
    }
    // The inbox, made when missing.
    QString inbox()
    {
        const QString path = home.dataHome() + QStringLiteral("/vantorel.Tessarine/ShareZoneInbox");
        QDir().mkpath(path);
        return path;
    }
    QStringList inboxNames()
    {
        return QDir(inbox()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // Stores the list as the program would have, then loads it as at launch.
    void storeFiles(const QList<ShareZoneFile>& files)
    {
        QJsonArray array;
        for (const ShareZoneFile& file : files)
            array.append(file.toJson());
        defaults->setData(ShareZoneManager::key, QJsonDocument(array).toJson(QJsonDocument::Compact));
        relaunchShareZone();
    }

    bool noDataFolder = false;

private:
    ShareZoneManager::Copier m_copier;
    std::unique_ptr<ShareZoneManager> m_shareZone;
    std::unique_ptr<ShareZoneSettingsStore> m_shareZoneSettings;
};

} // namespace tessarine::widgets::files::testing
