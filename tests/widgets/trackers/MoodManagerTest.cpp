/*
 * Exercises the mood tracker's storage, check-ins and custom pictures through a MoodManager built
 * on preferences the test controls. Most tests seed raw JSON or call the manager's methods, then
 * compare its in-memory lists with the stored bytes and the files in the icon folder. Building
 * another manager over the same preferences stands in for an application restart. Picture copies
 * finish asynchronously, so those tests must wait before checking the outcome, and some
 * deliberately change the mood between the start and the end of a copy.
 */
#include "TrackersFixture.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/LocalZoneGuard.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/MoodStatistics.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>

namespace tessarine::widgets::trackers::testing {
namespace {

// Pins the local zone and a temporary home around the shared tracker fixture. Its helpers look at
// the manager from outside, through the stored JSON and the files on disk.
class MoodManagerTest : public TrackersTest {
protected:
    // Each call builds a new manager over the same preferences, so a second call loads whatever
    // the first one stored.
    std::unique_ptr<MoodManager> make() { return std::make_unique<MoodManager>(*defaults, clock, iconFolder()); }
    QString iconFolder() const { return home.dataHome() + QStringLiteral("/Tessarine/MoodIcons"); }
    // A missing value or one that is not a JSON array gives an empty array, so a wrong value shows
    // up as a size mismatch.
    QJsonArray stored(const QString& key) const
    {
        return QJsonDocument::fromJson(defaults->data(key).value_or(QByteArray())).array();
    }
    // Returns a copy, which goes stale once the manager changes the mood; several tests rely on
    // such stale copies. A missing name records a failure and returns a default Mood, so the test
    // runs on.
    static Mood named(const MoodManager& manager, const QString& name)
    {
        for (const Mood& mood : manager.moods()) {
            if (mood.name == name)
                return mood;
        }
        ADD_FAILURE() << "no mood " << name.toStdString();
        return {};
    }
    // Creates the missing parent folders first, because opening a file for writing does not. The
    // file is closed on return, so the returned path can go straight into a call that reads it.
    QString writeFile(const QString& path, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A missing file reads as empty bytes, so comparing with non-empty content also proves that
    // the file exists.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Day keys and noon times depend on the local zone, so it must not come from the machine
    // running the tests.
    tessarine::testing::LocalZoneGuard zone;
    tessarine::testing::TempHome home;
};

TEST_F(MoodManagerTest, FirstStartStoresTheFiveDefaultsAndAnEmptyLog)
{
    auto manager = make();
    QStringList names;
    for (const Mood& mood : manager->moods()) {
        names.append(mood.name);
        EXPECT_EQ(mood.icon, mood.name + QStringLiteral("Mood"));
    }
    EXPECT_EQ(names, (QStringList{"Excellent", "Good", "Average", "Poor", "Bad"}));
    // Reads the stored JSON rather than the manager's list, to show that the defaults were written
    // and not just held in memory.
    const QJsonObject first = stored(MoodManager::moodsKey).at(0).toObject();
    EXPECT_EQ(first.keys(), (QStringList{"icon", "id", "name"})); // no customIconPath when none
    EXPECT_TRUE(manager->moodEntries().isEmpty());
    EXPECT_FALSE(manager->todaysMood());

    // An empty stored list is replaced as well.
    defaults->setData(MoodManager::moodsKey, "[]");
    EXPECT_EQ(make()->moods().size(), 5);
}

TEST_F(MoodManagerTest, StoredValuesRoundTripThroughAPreferencesFileAcrossARestart)
{
    const QString file = home.file(QStringLiteral("prefs/preferences.json"));
    const QByteArray moods =
        R"([{"id":"aaaaaaaa-0000-4000-8000-000000000001","name":"Calm","icon":"face.frowning","customIconPath":null},
                                 {"id":"AAAAAAAA-0000-4000-8000-000000000002","name":"Odd","icon":"face.frowning","customIconPath":"\/x\/y.png"}])";
    const QByteArray entries =
        R"([{"id":"bad id","timestamp":757382400.25,"moodId":"aaaaaaaa-0000-4000-8000-000000000001"},
                                   {"id":"BBBBBBBB-0000-4000-8000-000000000001","timestamp":757382401,"moodId":"nope"}])";
    {
        // The inner scope ends the first manager and its preferences before the second pair opens
        // the same file, so the values can only come from disk.
        platform::UserDefaults first(std::make_unique<platform::FilePreferencesStorage>(file));
        first.setData(MoodManager::moodsKey, moods);
        first.setData(MoodManager::selectionsV2Key, entries);
        MoodManager manager(first, clock, iconFolder());
        ASSERT_EQ(manager.moods().size(), 2);
        // An old icon name is mapped to an image name only when the mood has no picture of its
        // own. The explicit null path of this mood counts as none.
        EXPECT_EQ(manager.moods().at(0).icon, QStringLiteral("PoorMood"));
        EXPECT_EQ(manager.moods().at(1).icon, QStringLiteral("face.frowning")); // has its own picture
        EXPECT_EQ(manager.moods().at(1).customIconPath, QStringLiteral("/x/y.png"));
        // Of the two entries, the one with the malformed own id is kept and later shows a valid
        // one. The other is dropped, because its moodId is no UUID and so names no mood.
        ASSERT_EQ(manager.moodEntries().size(), 1);
        ASSERT_TRUE(first.flush());
    }
    platform::UserDefaults second(std::make_unique<platform::FilePreferencesStorage>(file));
    MoodManager manager(second, clock, iconFolder());
    const QJsonArray log = QJsonDocument::fromJson(*second.data(MoodManager::selectionsV2Key)).array();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log.at(0).toObject();
    EXPECT_EQ(entry.keys(), (QStringList{"id", "moodId", "timestamp"}));
    EXPECT_EQ(entry.value("timestamp").toDouble(), 757382400.25);
    // The id was seeded in lower case and is written back in upper case.
    EXPECT_EQ(entry.value("moodId").toString(), QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
    EXPECT_EQ(entry.value("id").toString(), entry.value("id").toString().toUpper());
    // Timestamps count seconds from 2001-01-01 UTC. The 757382400 seconds are 8766 days, which is
    // 24 years with 6 leap days, so they end at 2025-01-01; the .25 becomes 250 ms.
    EXPECT_EQ(manager.moodEntries().first().date(), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(250));
    // Compares exact bytes: keys in alphabetical order, ids in upper case, plain slashes, and no
    // customIconPath key where the path was null.
    EXPECT_EQ(
        *second.data(MoodManager::moodsKey),
        QByteArray(
            R"([{"icon":"PoorMood","id":"AAAAAAAA-0000-4000-8000-000000000001","name":"Calm"},)"
            R"({"customIconPath":"/x/y.png","icon":"face.frowning","id":"AAAAAAAA-0000-4000-8000-000000000002","name":"Odd"}])"));
}

TEST_F(MoodManagerTest, TheEarlierDayMapIsConvertedOnce)
{
    // The first manager stores the default moods, so the map below can name an id that the next
    // manager also loads.
    auto seed = make();
    const Mood good = named(*seed, QStringLiteral("Good"));
    // Lower case checks that ids are matched by value and not by their text.
    const QString goodId = platform::uuidText(good.id).toLower();
    // Both %1 markers receive the same valid id, so the second entry can fail only by its date,
    // month 13 and day 40. The third has a valid date but no usable id.
    defaults->setData(
        MoodManager::selectionsKey,
        QStringLiteral(R"({"2024-03-05":"%1","2024-13-40":"%1","2024-03-06":"not a uuid"})").arg(goodId).toUtf8());
    auto manager = make();
    ASSERT_EQ(manager->moodEntries().size(), 1);
    // The map knew only the day, so the converted entry is placed at local noon of that day.
    EXPECT_EQ(manager->moodEntries().first().date().toLocalTime(), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    EXPECT_EQ(manager->moodEntries().first().moodId, good.id);
    EXPECT_FALSE(defaults->contains(MoodManager::selectionsKey));
    EXPECT_EQ(stored(MoodManager::selectionsV2Key).size(), 1);
    EXPECT_EQ(manager->checkIns(QStringLiteral("2024-03-05")).size(), 1);

    // With a readable log stored, the earlier map is left alone.
    defaults->setData(MoodManager::selectionsKey, QStringLiteral(R"({"2024-03-07":"%1"})").arg(goodId).toUtf8());
    // Still the one entry converted before: the map's 2024-03-07 is not merged into the log.
    EXPECT_EQ(make()->moodEntries().size(), 1);
    EXPECT_TRUE(defaults->contains(MoodManager::selectionsKey));
}

TEST_F(MoodManagerTest, UnreadableValuesAreKeptAsideBeforeTheFirstOverwrite)
{
    // Neither value holds a usable record: the mood's id is no UUID, and the entry's timestamp is
    // text instead of a number.
    const QByteArray badMoods = R"([{"id":"not a uuid","name":"X","icon":"y"}])";
    const QByteArray badLog = R"([{"id":"x","timestamp":"yesterday","moodId":"y"}])";
    defaults->setData(MoodManager::moodsKey, badMoods);
    defaults->setData(MoodManager::selectionsV2Key, badLog);
    auto manager = make();
    // The defaults are in use here, but loading alone must not write them over the unreadable
    // bytes, as the next two checks confirm.
    EXPECT_EQ(manager->moods().size(), 5);
    EXPECT_EQ(defaults->data(MoodManager::moodsKey), badMoods);
    EXPECT_EQ(defaults->data(MoodManager::selectionsV2Key), badLog);
    // Selecting writes the log and adding writes the mood list, so each call triggers the backup
    // of its own value.
    manager->selectMood(manager->moods().first());
    manager->addMood(QStringLiteral("Calm"), QStringLiteral("leaf.fill"));
    EXPECT_EQ(defaults->data(MoodManager::moodsKey + ".unreadable"), badMoods);
    EXPECT_EQ(defaults->data(MoodManager::selectionsV2Key + ".unreadable"), badLog);
    // The five defaults plus the added one; nothing was recovered from the unreadable list.
    EXPECT_EQ(stored(MoodManager::moodsKey).size(), 6);

    // An unreadable log with an earlier map: the map's conversion keeps the bad log aside first.
    defaults = platform::UserDefaults::inMemory();
    defaults->setData(MoodManager::selectionsV2Key, badLog);
    defaults->setData(MoodManager::selectionsKey, "{}");
    // Construction alone does the conversion, so the manager need not be kept. The empty map turns
    // into the empty log checked below.
    make();
    EXPECT_EQ(defaults->data(MoodManager::selectionsV2Key + ".unreadable"), badLog);
    EXPECT_EQ(defaults->data(MoodManager::selectionsV2Key), QByteArray("[]"));
}

TEST_F(MoodManagerTest, CheckInsAndTodaysMood)
{
    auto manager = make();
    const Mood good = named(*manager, QStringLiteral("Good"));
    const Mood bad = named(*manager, QStringLiteral("Bad"));
    QSignalSpy entriesChanged(manager.get(), &MoodManager::moodEntriesChanged);
    manager->selectMood(good);
    // Separates the two check-ins in time, so that the latest one is well defined.
    clock.advanceSeconds(60);
    manager->selectMood(bad);
    EXPECT_EQ(entriesChanged.count(), 2);
    EXPECT_EQ(manager->todaysMood()->name, QStringLiteral("Bad"));
    const QList<MoodCheckIn> today = manager->checkIns(manager->todayDayKey());
    ASSERT_EQ(today.size(), 2);
    EXPECT_EQ(today.at(0).mood.name, QStringLiteral("Good"));
    EXPECT_EQ(today.at(1).mood.name, QStringLiteral("Bad"));

    // Deleting today's latest mood takes its check-ins with it.
    manager->deleteMood(bad);
    // With the later check-in gone, the earlier one of the same day becomes today's mood again.
    EXPECT_EQ(manager->todaysMood()->name, QStringLiteral("Good"));
    EXPECT_EQ(manager->moodEntries().size(), 1);
    // A check-in of a mood gone another way stays stored but shows nowhere.
    QList<Mood> moods = manager->moods();
    // Replacing the whole list bypasses deleteMood, which is what would have removed the mood's
    // check-ins.
    moods.removeIf([&](const Mood& m) { return m.id == good.id; });
    manager->setMoods(moods);
    EXPECT_FALSE(manager->todaysMood());
    EXPECT_EQ(manager->moodEntries().size(), 1);
}

TEST_F(MoodManagerTest, DaysFollowTheLocalZone)
{
    auto manager = make();
    const Mood good = named(*manager, QStringLiteral("Good"));
    // One minute apart, the two check-ins fall on either side of local midnight.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(23, 59)));
    manager->selectMood(good);
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0)));
    manager->selectMood(good);
    EXPECT_EQ(manager->checkIns(QStringLiteral("2026-03-05")).size(), 1);
    EXPECT_EQ(manager->checkIns(QStringLiteral("2026-03-06")).size(), 1);
    // Day keys are compared in their zero-padded form, so this spelling matches no day.
    EXPECT_TRUE(manager->checkIns(QStringLiteral("2026-3-6")).isEmpty());
    // In a zone five hours east both fall on the 6th.
    tessarine::testing::LocalZoneGuard east("Europe/London");
    // Entries hold instants and the day is worked out on each query. 23:59 on the 5th is 04:59 on
    // the 6th in London, and midnight is 05:00.
    EXPECT_EQ(manager->checkIns(QStringLiteral("2026-03-06")).size(), 2);
}

TEST_F(MoodManagerTest, AddUpdateAndNotify)
{
    auto manager = make();
    QSignalSpy changed(manager.get(), &MoodManager::moodsChanged);
    // Surrounding spaces and the tab are trimmed from the name. The blank name on the next line is
    // ignored without a signal, so the count stays at 1.
    manager->addMood(QStringLiteral("  Calm\t"), QStringLiteral("leaf.fill"));
    manager->addMood(QStringLiteral("   "), QStringLiteral("leaf.fill"));
    EXPECT_EQ(manager->moods().last().name, QStringLiteral("Calm"));
    EXPECT_EQ(changed.count(), 1);
    manager->updateMood(manager->moods().last()); // an equal record still notifies
    EXPECT_EQ(changed.count(), 2);
    manager->setMoods(manager->moods()); // an equal list does not
    EXPECT_EQ(changed.count(), 2);
    // An update with an unknown id must not add a mood: the five defaults and Calm remain.
    manager->updateMood(Mood{QUuid::createUuid(), QStringLiteral("ghost"), QString(), std::nullopt});
    EXPECT_EQ(manager->moods().size(), 6);
}

TEST_F(MoodManagerTest, CustomPicturesAreCopiedReplacedAndRemovedSafely)
{
    auto manager = make();
    // The copy runs on a worker, as a pick from the file chooser does.
    const auto copied = [&] { return tessarine::testing::waitUntil([&] { return !manager->isCopyingIcon(); }, 30000); };
    const auto setIcon = [&](const Mood& mood, const QString& picture) {
        manager->setCustomIcon(mood, picture);
        EXPECT_TRUE(copied()) << "the copy never ended";
    };
    const Mood good = named(*manager, QStringLiteral("Good"));
    const QString idText = platform::uuidText(good.id);
    const QString photo = writeFile(home.file("Pictures/Photo.JPEG"), "jpeg bytes");
    // Called directly and not through setIcon, because the next check must see the record before
    // the copy has arrived.
    manager->setCustomIcon(good, photo);
    EXPECT_FALSE(named(*manager, "Good").customIconPath) << "copied on the caller's thread";
    ASSERT_TRUE(copied());
    // The copy is named after the mood's id, with the source's extension in lower case: Photo.JPEG
    // gives .jpeg.
    const QString jpeg = iconFolder() + "/" + idText + ".jpeg";
    EXPECT_EQ(named(*manager, "Good").customIconPath, jpeg);
    EXPECT_EQ(readFile(jpeg), QByteArray("jpeg bytes"));

    // A new picture replaces the old file; a gif keeps its bytes under .png.
    setIcon(good, writeFile(home.file("Pictures/logo.gif"), "gif bytes"));
    const QString png = iconFolder() + "/" + idText + ".png";
    EXPECT_EQ(named(*manager, "Good").customIconPath, png);
    EXPECT_EQ(readFile(png), QByteArray("gif bytes"));
    EXPECT_FALSE(QFile::exists(jpeg));

    // Choosing the mood's own current file again keeps it.
    setIcon(named(*manager, "Good"), png);
    // Source and target are the same file here, so removing the old picture as in an ordinary
    // replacement would lose the only copy.
    EXPECT_EQ(readFile(png), QByteArray("gif bytes"));

    // A failed copy leaves both the file and the record.
    setIcon(good, home.file("Pictures/missing.png"));
    EXPECT_EQ(named(*manager, "Good").customIconPath, png);
    EXPECT_TRUE(QFile::exists(png));

    // A rename made while the picture was copied survives the picture's arrival.
    manager->setCustomIcon(good, photo);
    Mood renamed = named(*manager, "Good");
    renamed.name = QStringLiteral("Fine");
    // The record stored here still carries the .png path. When the copy arrives, only the path may
    // change on the current record; writing back the one captured at the start would undo the
    // rename.
    manager->updateMood(renamed);
    ASSERT_TRUE(copied());
    EXPECT_EQ(named(*manager, "Fine").customIconPath, jpeg);
    EXPECT_FALSE(QFile::exists(png));

    manager->clearCustomIcon(named(*manager, "Fine"));
    EXPECT_FALSE(named(*manager, "Fine").customIconPath);
    EXPECT_FALSE(QFile::exists(jpeg));
    // Clearing removes the manager's copy, not the user's original.
    EXPECT_TRUE(QFile::exists(photo));

    // A picture cleared or swapped for one of the images while it is copied does not come back.
    for (const bool clear : {true, false}) {
        // Both passes change the mood before waiting, so the finished copy has to notice that it
        // is no longer wanted and leave no file behind.
        manager->setCustomIcon(named(*manager, "Fine"), photo);
        if (clear)
            manager->clearCustomIcon(named(*manager, "Fine"));
        else
            manager->applyAssetIcon(QStringLiteral("GoodMood"), named(*manager, "Fine"));
        ASSERT_TRUE(copied());
        EXPECT_FALSE(named(*manager, "Fine").customIconPath) << (clear ? "cleared" : "an image chosen");
        EXPECT_EQ(QDir(iconFolder()).entryList(QDir::Files), QStringList());
    }

    // A mood deleted before or while its picture is copied leaves no orphan copy.
    const Mood bad = named(*manager, "Bad");
    manager->setCustomIcon(bad, photo);
    manager->deleteMood(bad);
    ASSERT_TRUE(copied());
    // The local copy now describes a deleted mood, which covers the other order: deletion first,
    // picture second.
    manager->setCustomIcon(bad, photo);
    ASSERT_TRUE(copied());
    EXPECT_EQ(QDir(iconFolder()).entryList(QDir::Files), QStringList());
}

TEST_F(MoodManagerTest, StoredPathsOutsideTheFolderOrThroughLinksAreNeverDeleted)
{
    auto manager = make();
    const QString outside = writeFile(home.file("Documents/precious.txt"), "keep me");
    // The link below cannot be created unless its folder exists, and no picture has been copied in
    // this test.
    QDir().mkpath(iconFolder());
    const QString link = iconFolder() + "/link.png";
    ASSERT_TRUE(QFile::link(outside, link));
    // Starts with the icon folder's path but climbs out of it to the same document, so a plain
    // prefix comparison would wrongly accept it.
    const QString viaDots = iconFolder() + "/../../../../Documents/precious.txt";

    for (const QString& path : {outside, link, viaDots}) {
        SCOPED_TRACE(path.toStdString());
        manager->addMood(QStringLiteral("Edited"), QStringLiteral("circle"));
        Mood edited = manager->moods().last();
        // Puts the path straight into the record, as a stored value could, without a copy being
        // made. The loop does this twice, since clearing a picture and deleting a mood both remove
        // files.
        edited.customIconPath = path;
        manager->updateMood(edited);
        manager->clearCustomIcon(edited);
        EXPECT_FALSE(manager->moods().last().customIconPath);
        edited = manager->moods().last();
        edited.customIconPath = path;
        manager->updateMood(edited);
        manager->deleteMood(edited);
        EXPECT_EQ(readFile(outside), QByteArray("keep me"));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(MoodManagerTest, ApplyingAnImageKeepsTheCurrentName)
{
    auto manager = make();
    const Mood copy = named(*manager, "Good");
    Mood renamed = copy;
    renamed.name = QStringLiteral("Fine");
    renamed.customIconPath = iconFolder() + "/x.png";
    manager->updateMood(renamed);
    // The stale copy still has the old name. Only its id may be used to find the mood, or the
    // rename to Fine would be lost.
    manager->applyAssetIcon(QStringLiteral("BadMood"), copy);
    const Mood now = named(*manager, "Fine");
    EXPECT_EQ(now.icon, QStringLiteral("BadMood"));
    EXPECT_FALSE(now.customIconPath);
    manager->deleteMood(now);
    manager->applyAssetIcon(QStringLiteral("GoodMood"), copy);
    // Applying an image to the deleted mood does not bring it back, so four of the five defaults
    // remain.
    EXPECT_EQ(manager->moods().size(), 4);
}

TEST_F(MoodManagerTest, PopoverWidth)
{
    // From one mood up the width is 80 per mood less 6, so 3 moods give 3 * 80 - 6 = 234. Zero
    // moods get the fixed 260.
    const std::pair<int, int> cases[] = {{0, 260}, {1, 74}, {3, 234}, {5, 394}};
    for (const auto& [count, width] : cases)
        EXPECT_EQ(moodPopoverWidth(count), width) << count;
    EXPECT_EQ(std::max(moodPopoverWidth(3), 260), 260);
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
