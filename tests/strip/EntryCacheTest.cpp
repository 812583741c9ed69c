// Desktop entries read for names and launches on the workers, kept and told.
#include "strip/EntryCache.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tessarine::strip {
namespace {

using tessarine::testing::waitUntil;

class EntryCacheTest : public ::testing::Test {
protected:
    EntryCacheTest()
        : user(home.file(QStringLiteral("user/applications")))
        , system(home.file(QStringLiteral("system/applications")))
        , cache(
              [this] {
                  return QStringList{user, system};
              },
              {})
    {
        QDir().mkpath(user);
        QDir().mkpath(system);
    }

    static QString write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    static QString app(const QString& dir, const QString& id, const QByteArray& name, const QByteArray& more = {})
    {
        return write(dir + u'/' + id + QStringLiteral(".desktop"),
                     "[Desktop Entry]\nType=Application\nExec=" + id.toUtf8() + "\nName=" + name + "\n" + more);
    }
    bool settled()
    {
        return waitUntil([&] { return !cache.isBusy(); });
    }

    tessarine::testing::TempHome home;
    QString user;
    QString system;
    EntryCache cache;
};

// Whatever the file is, the caller's thread is answered at once and the worker's answer is kept: a
// FIFO under an entry's name (which would hold any reader for good) is refused like a missing file.
TEST_F(EntryCacheTest, EntriesAreReadOnWorkersAndWhatCannotBeReadFails)
{
    const QString fifo = user + QStringLiteral("/org.example.Fifo.desktop");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* what;
        QString file;
        std::optional<QString> name;
    } cases[] = {
        {"an application's entry", app(user, QStringLiteral("org.example.Editor"), "Editor"), QStringLiteral("Editor")},
        {"a file that is not there", user + QStringLiteral("/org.example.Gone.desktop"), std::nullopt},
        {"a FIFO named like an entry", fifo, std::nullopt},
        {"a text without an entry", write(user + QStringLiteral("/org.example.Text.desktop"), "just words\n"),
         std::nullopt},
        {"a folder named like an entry", home.file(QStringLiteral("folder.desktop")), std::nullopt},
    };
    QDir().mkpath(cases[4].file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cache.entry(c.file).state, CacheState::loading);
    }
    ASSERT_TRUE(settled());
    const quint64 reads = cache.filesRead();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EntryCache::Lookup found = cache.entry(c.file);
        EXPECT_EQ(found.state, c.name ? CacheState::ready : CacheState::failed);
        EXPECT_EQ(found.entry ? std::optional(found.entry->displayName()) : std::nullopt, c.name);
        std::optional<std::optional<QString>> told;
        cache.whenRead(c.file, &cache, [&](const std::optional<platform::DesktopEntry>& entry) {
            told = entry ? std::optional(entry->displayName()) : std::nullopt;
        });
        EXPECT_EQ(told, std::optional<std::optional<QString>>(c.name)) << "a known answer is handed over at once";
    }
    EXPECT_FALSE(cache.isBusy());
    EXPECT_EQ(cache.filesRead(), reads) << "asked again at once, nothing is read again";
}

// A name shown in many views, and presses made before the read is in: one read, each press answered
// once, a view told once, and a press whose window went meanwhile answered not at all.
TEST_F(EntryCacheTest, ManyAskersOfOneFileShareOneReadAndEachPressIsAnsweredOnce)
{
    const QString file = app(user, QStringLiteral("org.example.Shared"), "Shared");
    QSignalSpy told(&cache, &EntryCache::entriesChanged);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(cache.entry(file).state, CacheState::loading);
    QStringList answered;
    for (int press = 0; press < 3; ++press) {
        cache.whenRead(file, &cache, [&answered, press](const std::optional<platform::DesktopEntry>& entry) {
            answered << QStringLiteral("%1:%2").arg(press).arg(entry ? entry->name : QStringLiteral("none"));
        });
    }
    auto* closed = new QObject;
    bool heardByClosed = false;
    cache.whenRead(file, closed, [&](const auto&) { heardByClosed = true; });
    delete closed;
    EXPECT_TRUE(answered.isEmpty()) << "nothing is read on the caller's thread";
    ASSERT_TRUE(settled());
    EXPECT_EQ(cache.filesRead(), 1u);
    EXPECT_EQ(answered, QStringList({"0:Shared", "1:Shared", "2:Shared"}));
    EXPECT_FALSE(heardByClosed);
    EXPECT_EQ(told.size(), 1);
}

// An entry edited on disk (a package update renames the application) is read again when asked after a
// while; an unchanged one is only looked at.
TEST_F(EntryCacheTest, AnEntryThatChangesOnDiskIsReadAgain)
{
    const QString file = app(user, QStringLiteral("org.example.Renamed"), "Before");
    cache.entry(file);
    ASSERT_TRUE(settled());
    ASSERT_EQ(cache.entry(file).entry->name, QStringLiteral("Before"));
    const quint64 reads = cache.filesRead();
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(waitUntil([&] {
        cache.entry(file);
        return since.elapsed() > 2 * EntryCache::kRecheckAfter.count() && !cache.isBusy();
    }));
    EXPECT_EQ(cache.filesRead(), reads) << "an unchanged file is not read again";

    QSignalSpy told(&cache, &EntryCache::entriesChanged);
    app(user, QStringLiteral("org.example.Renamed"), "After the update");
    EXPECT_TRUE(waitUntil([&] {
        const EntryCache::Lookup found = cache.entry(file);
        return found.entry && found.entry->name == QStringLiteral("After the update");
    }));
    EXPECT_TRUE(waitUntil([&] { return !told.isEmpty(); })) << "the views showing it are told";

    QFile::remove(file);
    EXPECT_TRUE(waitUntil([&] { return cache.entry(file).state == CacheState::failed; }));
}

// Installed applications by id as the desktops find them: the user's folder first, a hidden entry
// there removing the system's, a subfolder standing for a "-" of the id, the ids' order kept.
TEST_F(EntryCacheTest, InstalledApplicationsAreFoundByIdInTheOrderAsked)
{
    app(system, QStringLiteral("org.example.Weather"), "System weather");
    app(user, QStringLiteral("org.example.Weather"), "User weather");
    app(system, QStringLiteral("org.example.Removed"), "Removed");
    app(user, QStringLiteral("org.example.Removed"), "Removed", "Hidden=true\n");
    QDir().mkpath(system + QStringLiteral("/kde"));
    app(system + QStringLiteral("/kde"), QStringLiteral("clock"), "KDE clock");
    const QStringList ids{QStringLiteral("org.example.Removed"), QStringLiteral("kde-clock"),
                          QStringLiteral("org.example.Missing"), QStringLiteral("org.example.Weather.desktop")};
    EXPECT_EQ(cache.installed(ids).state, CacheState::loading);
    EntryCache::Entries answered;
    int answers = 0;
    cache.whenInstalled(ids, &cache, [&](const EntryCache::Entries& entries) {
        answered = entries;
        ++answers;
    });
    ASSERT_TRUE(settled());
    EXPECT_EQ(answers, 1);
    QStringList names;
    for (const platform::DesktopEntry& entry : answered)
        names << entry.name;
    EXPECT_EQ(names, QStringList({"KDE clock", "User weather"}));
    EXPECT_EQ(cache.installed(ids).entries, answered);
}

} // namespace
} // namespace tessarine::strip
