/*
 * Runs the settings store against a real JSON file in a temporary home: round trips, permissions,
 * damaged or foreign files, links, killed writers and failing writes. A setter changes memory at
 * once and leaves a write pending; flush() forces it out and reports success, while otherwise the
 * event loop hands it to a writer thread. Tests therefore flush or wait first and then open a
 * second store on the same path, which sees what reached the disk and not the first store's
 * memory. Content that cannot be used is expected to be kept aside, a whole file beside the
 * original and a single entry under another key.
 */
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <limits>

using tessarine::platform::FilePreferencesStorage;
using tessarine::platform::UserDefaults;
using tessarine::testing::TempHome;
using tessarine::testing::waitUntil;

namespace {

// GoogleTest builds a new fixture object for each test, so no preferences file carries over from
// one test to the next. Within a test the file does carry over, which is why the looping tests
// clear or overwrite it at the start of a round.
class UserDefaultsFileTest : public ::testing::Test {
protected:
    QString prefsPath() const { return home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json"); }
    // Gives an independent store with its own storage object. Called while another store is alive,
    // it still shows just what is on disk, and the tests use it that way to check a save.
    std::unique_ptr<UserDefaults> open() const
    {
        return std::make_unique<UserDefaults>(std::make_unique<FilePreferencesStorage>(prefsPath()));
    }
    // Gives an empty array both for an empty file and for one that cannot be opened, such as a
    // dangling link; a caller that cares must tell the two apart itself.
    QByteArray fileBytes() const
    {
        QFile file(prefsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Puts raw bytes in place without going through the storage, so that tests can plant damaged
    // or foreign content. The file is closed on return, so a store opened next sees all of it. A
    // failed ASSERT in here leaves just this helper, not the test that called it.
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Gives bare names, so callers put the folder in front. QDir::Files leaves out FIFOs and
    // devices; the test that plants those asks the storage for movedAsidePath() instead.
    QStringList asideFiles() const
    {
        return QDir(QFileInfo(prefsPath()).absolutePath())
            .entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files);
    }

    // Stores are locals of the test bodies, so they are destroyed before this home is.
    TempHome home;
};

// Writes with one store, destroys it, and reads with another, so a kind that lived on in memory
// alone would show up as lost.
TEST_F(UserDefaultsFileTest, EveryKindSurvivesSaveAndReload)
{
    // The 89 milliseconds are there to show that a date is not cut to whole seconds.
    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs);
    // The length is passed because the first byte is zero and would end a C string at once. The 12
    // bytes written here and the literal's closing zero make 13, so the data also ends in a zero
    // byte.
    const QByteArray bytes("\x00\xff\x01 not text", 13);
    // The value 3 appears as integer, double, string and bytes, so these elements differ in little
    // but their kind, which the file has to record.
    const QVariantList mixed = {QVariant(qint64(3)),       QVariant(3.0), QVariant(QStringLiteral("3")), QVariant(true),
                                QVariant(QByteArray("3")), QVariant(when)};
    const QVariantMap nested = {{QStringLiteral("list"), mixed},
                                {QStringLiteral("inner"), QVariantMap{{QStringLiteral("x"), -0.5}}}};
    {
        auto defaults = open();
        defaults->setBool(QStringLiteral("bool"), true);
        defaults->setInteger(QStringLiteral("int"), 3);
        // The qint64 limits need more than the 53 bits a double holds exactly, so a trip through a
        // plain JSON number read as a double would change them.
        defaults->setInteger(QStringLiteral("int.max"), std::numeric_limits<qint64>::max());
        defaults->setInteger(QStringLiteral("int.min"), std::numeric_limits<qint64>::min());
        defaults->setDouble(QStringLiteral("double.whole"), 3.0);
        defaults->setDouble(QStringLiteral("double.fraction"), 0.1);
        // JSON has no number for NaN or the infinities, so they need a form of their own in the
        // file.
        defaults->setDouble(QStringLiteral("double.nan"), std::nan(""));
        defaults->setDouble(QStringLiteral("double.inf"), HUGE_VAL);
        defaults->setDouble(QStringLiteral("double.-inf"), -HUGE_VAL);
        defaults->setDouble(QStringLiteral("double.-0"), -0.0);
        defaults->setString(QStringLiteral("string"), QStringLiteral("3"));
        defaults->setString(QStringLiteral("string.empty"), QString());
        defaults->setData(QStringLiteral("data"), bytes);
        defaults->setDate(QStringLiteral("date"), when);
        defaults->setArray(QStringLiteral("array"), mixed);
        defaults->setDictionary(QStringLiteral("dict"), nested);
        ASSERT_TRUE(defaults->flush());
    }
    auto reloaded = open();
    const auto kind = [&](const char* key) { return reloaded->object(QString::fromLatin1(key)).typeId(); };

    EXPECT_EQ(kind("bool"), QMetaType::Bool);
    EXPECT_EQ(kind("int"), QMetaType::LongLong);
    EXPECT_EQ(kind("double.whole"), QMetaType::Double) << "3.0 must not come back as the integer 3";
    EXPECT_EQ(kind("string"), QMetaType::QString) << "\"3\" must not come back as a number";
    EXPECT_EQ(kind("data"), QMetaType::QByteArray);
    EXPECT_EQ(kind("date"), QMetaType::QDateTime);

    EXPECT_TRUE(reloaded->boolValue(QStringLiteral("bool")));
    EXPECT_EQ(reloaded->integer(QStringLiteral("int.max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reloaded->integer(QStringLiteral("int.min")), std::numeric_limits<qint64>::min());
    // Compared exactly on purpose: 0.1 has to come back as the same double, not as a near one.
    EXPECT_EQ(reloaded->doubleValue(QStringLiteral("double.fraction")), 0.1);
    // NaN is unequal to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(reloaded->doubleValue(QStringLiteral("double.nan"))));
    EXPECT_EQ(reloaded->doubleValue(QStringLiteral("double.inf")), HUGE_VAL);
    EXPECT_EQ(reloaded->doubleValue(QStringLiteral("double.-inf")), -HUGE_VAL);
    // -0.0 compares equal to 0.0; the sign bit is what tells them apart.
    EXPECT_TRUE(std::signbit(reloaded->doubleValue(QStringLiteral("double.-0"))));
    // The reader gives an optional, so this fails for a key that is missing as well: an empty
    // string must not turn into an absent one.
    EXPECT_EQ(reloaded->string(QStringLiteral("string.empty")), QString());
    EXPECT_EQ(reloaded->data(QStringLiteral("data")), bytes);
    EXPECT_EQ(reloaded->date(QStringLiteral("date")), when);

    const auto array = reloaded->array(QStringLiteral("array"));
    ASSERT_TRUE(array);
    // Stops here on a mismatch, since the loop below indexes both lists by the same position.
    ASSERT_EQ(array->size(), mixed.size());
    for (qsizetype i = 0; i < mixed.size(); ++i) {
        // The kind is checked separately because QVariant compares numbers across types: the
        // integer 3 and the double 3.0 would count as equal.
        EXPECT_EQ(array->at(i).typeId(), mixed.at(i).typeId()) << "element " << i;
        EXPECT_EQ(array->at(i), mixed.at(i)) << "element " << i;
    }
    const auto dict = reloaded->dictionary(QStringLiteral("dict"));
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->value(QStringLiteral("inner")).toMap().value(QStringLiteral("x")), -0.5);
    EXPECT_EQ(dict->value(QStringLiteral("list")).toList().size(), mixed.size());
}

TEST_F(UserDefaultsFileTest, FileIsReadableByTheUserOnly)
{
    writeFile("{\"format\":\"vantorel.Tessarine.preferences\",\"version\":1,\"values\":{}}");
    // Starts from mode 0604, so the save has to tighten an existing file and cannot pass just by
    // creating a new one with the right mode.
    QFile::setPermissions(prefsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    auto defaults = open();
    defaults->setString(QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(defaults->flush());

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(prefsPath()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the nine permission
    // bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsFileTest, NewFolderAndFileArePrivate)
{
    auto defaults = open();
    defaults->setBool(QStringLiteral("k"), true);
    ASSERT_TRUE(defaults->flush());
    struct stat file {};
    struct stat dir {};
    ASSERT_EQ(::stat(QFile::encodeName(prefsPath()).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(prefsPath()).absolutePath()).constData(), &dir), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    // Checks group and others alone; what the owner may do with the folder is left open.
    EXPECT_EQ(dir.st_mode & 0077, 0u);
}

TEST_F(UserDefaultsFileTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    // An empty file counts as unreadable too, and so does valid JSON of the wrong shape or without
    // the format marker.
    const QList<QByteArray> broken = {
        QByteArray("{\"format\":\"vantorel.Tessarine.preferences\",\"values\":{\"a\":"), // cut short
        QByteArray("[1,2,3]"),
        QByteArray("{\"values\":{}}"), // not our format
        QByteArray(),
    };
    for (const QByteArray& bytes : broken) {
        SCOPED_TRACE(bytes.toStdString());
        // Clears the copies of earlier rounds, so that exactly one aside file is expected below
        // and first() is the one from this round.
        for (const QString& old : asideFiles())
            QFile::remove(QFileInfo(prefsPath()).absolutePath() + u'/' + old);
        writeFile(bytes);

        auto defaults = open();
        EXPECT_TRUE(defaults->allKeys().isEmpty());
        ASSERT_EQ(asideFiles().size(), 1);
        QFile aside(QFileInfo(prefsPath()).absolutePath() + u'/' + asideFiles().first());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes) << "the unreadable bytes are kept exactly";

        defaults->setString(QStringLiteral("fresh"), QStringLiteral("start"));
        ASSERT_TRUE(defaults->flush());
        // Keeping the bad bytes aside must leave the store usable: the next save creates a file
        // that loads again.
        EXPECT_EQ(open()->string(QStringLiteral("fresh")), QStringLiteral("start"));
    }
}

// Something other than a file of ours in the preferences' place: a FIFO would block the open for good
// and a link to /dev/zero would never end, so the start would hang before the strip shows. The store
// starts empty at once, keeps the odd thing aside under its own name and saves a fresh file.
TEST_F(UserDefaultsFileTest, AFifoADeviceOrAHugeFileInPlaceOfThePreferencesNeitherHangsNorIsLost)
{
    // make places the odd thing at the given path. keptAsLink says whether the thing set aside
    // must still be a symbolic link, which shows that it was moved and that its target was not
    // copied.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        bool keptAsLink;
    };
    const Case cases[] = {
        {"fifo", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false},
        {"link to /dev/zero", [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         true},
        {"link to /dev/urandom",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), path)); }, true},
        {"sparse file past the limit",
         [](const QString& path) {
             // One byte past the bound is the smallest size that must be refused. Resizing an
             // empty file leaves a hole on file systems that support it, so this costs hardly any
             // disk space.
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(FilePreferencesStorage::kMaxFileBytes + 1));
         },
         false},
    };
    const QString folder = QFileInfo(prefsPath()).absolutePath();
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern covers the preferences file and its aside copies. QDir::System is needed to
        // list FIFOs, devices and dangling links, and removing a link leaves its target alone.
        for (const QString& old :
             QDir(folder).entryList({QStringLiteral("preferences.json*")}, QDir::AllEntries | QDir::System))
            QFile::remove(folder + u'/' + old);
        c.make(prefsPath());

        // The storage is used without a UserDefaults around it, because movedAsidePath() is asked
        // of the storage itself.
        FilePreferencesStorage storage(prefsPath());
        EXPECT_TRUE(storage.load().isEmpty());
        ASSERT_FALSE(storage.movedAsidePath().isEmpty());
        EXPECT_EQ(QFileInfo(storage.movedAsidePath()).isSymLink(), c.keptAsLink) << "kept as it was, not copied";
        // exists() follows links and says no for a dangling one, so isSymLink() is asked as well
        // to be sure that nothing is left at the path.
        EXPECT_FALSE(QFileInfo(prefsPath()).exists() || QFileInfo(prefsPath()).isSymLink());

        ASSERT_TRUE(storage.save({{QStringLiteral("fresh"), QStringLiteral("start")}}));
        // The save must create a plain file of its own here, not write into what stood there
        // before.
        EXPECT_TRUE(QFileInfo(prefsPath()).isFile());
        EXPECT_EQ(open()->string(QStringLiteral("fresh")), QStringLiteral("start"));
    }
}

TEST_F(UserDefaultsFileTest, AnEntryThatDoesNotDecodeIsWrittenBackUnchanged)
{
    // The "future" entry has a kind the store does not know, and "badint" has a known kind with
    // text that is no number. Both must read as absent without spoiling "good".
    writeFile(R"({"format":"vantorel.Tessarine.preferences","version":1,"values":{
        "good":{"int":"7"},
        "future":{"colour":"#ff0000"},
        "badint":{"int":"seven"}}})");
    auto defaults = open();
    EXPECT_EQ(defaults->integer(QStringLiteral("good")), 7);
    EXPECT_FALSE(defaults->contains(QStringLiteral("future")));
    EXPECT_FALSE(defaults->contains(QStringLiteral("badint")));
    EXPECT_TRUE(asideFiles().isEmpty()) << "one bad entry does not make the whole file unreadable";

    // Changing one key rewrites the whole file, and this is the moment when the two undecoded
    // entries could get lost.
    defaults->setInteger(QStringLiteral("good"), 8);
    ASSERT_TRUE(defaults->flush());
    const QByteArray saved = fileBytes();
    // The search text has a space after the colon because the file is saved as indented JSON,
    // although the planted file had none.
    EXPECT_TRUE(saved.contains("\"colour\": \"#ff0000\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"seven\"")) << saved.toStdString();
}

// A newer version's file: its marker and the members beside the values that this build does not know
// survive this build's saves as they were; an older or equal marker becomes this build's.
TEST_F(UserDefaultsFileTest, AFileFromANewerVersionKeepsItsMarkerAndWhatThisBuildDoesNotKnow)
{
    // version is pasted into the file as raw JSON. A positive savedVersion is the number expected
    // after the save; -1 means that the marker must come back exactly as it was, as for the text
    // "2.0".
    struct Case {
        const char* name;
        QByteArray version;
        double savedVersion;
    } cases[] = {
        {"newer version", "2", 2}, {"much newer, fractional", "7.5", 7.5}, {"this version", "1", 1},
        {"no marker", "null", 1},  {"marker as text", R"("2.0")", -1},
    };
    // These members stand beside "values", not inside it, so they are not settings and can survive
    // only if the storage carries them from load to save.
    const QByteArray unknown = R"("layouts":{"strip":[{"id":"weather","span":2}]},"syncedAt":"2027-03-01")";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(prefsPath());
        writeFile(R"({"format":"vantorel.Tessarine.preferences","version":)" + c.version + "," + unknown
                  + R"(,"values":{"kept":{"string":"as it was"}}})");
        auto defaults = open();
        EXPECT_EQ(defaults->string(QStringLiteral("kept"), {}), QStringLiteral("as it was"));
        defaults->setInteger(QStringLiteral("changed"), 3);
        ASSERT_TRUE(defaults->flush());

        const QJsonObject saved = QJsonDocument::fromJson(fileBytes()).object();
        if (c.savedVersion > 0) {
            EXPECT_EQ(saved.value(QStringLiteral("version")).toDouble(), c.savedVersion);
        } else {
            // A QJsonDocument holds an object or an array at its top level, so the bare marker is
            // wrapped in a one-element array to parse it.
            EXPECT_EQ(saved.value(QStringLiteral("version")),
                      QJsonDocument::fromJson("[" + c.version + "]").array().at(0));
        }
        const QJsonObject expected = QJsonDocument::fromJson("{" + unknown + "}").object();
        // Parsed values are compared, so a different layout or member order in the saved file does
        // not matter.
        EXPECT_EQ(saved.value(QStringLiteral("layouts")), expected.value(QStringLiteral("layouts")));
        EXPECT_EQ(saved.value(QStringLiteral("syncedAt")), expected.value(QStringLiteral("syncedAt")));
        EXPECT_EQ(open()->integer(QStringLiteral("changed")), 3);
        EXPECT_TRUE(asideFiles().isEmpty());
    }
}

// A stored list this build cannot decode (broken Base64, a kind from a newer version) shows as absent,
// so its owner starts from defaults and writes them; that write must keep the old entry, byte for byte,
// under "<key>.unreadable" instead of destroying it.
TEST_F(UserDefaultsFileTest, AnUndecodableEntryReplacedByAWriteIsKeptAside)
{
    // stored is the raw JSON of the entry that cannot be decoded. When earlierAside is filled,
    // "<key>.unreadable" is already taken, and the new copy must go to "<key>.unreadable.2"
    // instead of replacing the older one.
    struct Case {
        const char* name;
        QString key;
        QByteArray stored;
        // Keys already holding an earlier aside copy, which must survive too.
        QByteArray earlierAside;
        QString expectedAsideKey;
    } cases[] = {
        {"broken base64",
         QStringLiteral("focusGroups"),
         R"({"data":"W3siaWQiOi*#not base64"})",
         {},
         QStringLiteral("focusGroups.unreadable")},
        {"kind from a newer version",
         QStringLiteral("tessarine_habits"),
         R"({"records":[{"name":"Read"}]})",
         {},
         QStringLiteral("tessarine_habits.unreadable")},
        {"aside name taken", QStringLiteral("focusGroups"), R"({"data":"%%%"})", R"({"string":"older copy"})",
         QStringLiteral("focusGroups.unreadable.2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(prefsPath());
        QByteArray values = "\"" + c.key.toUtf8() + "\":" + c.stored;
        if (!c.earlierAside.isEmpty())
            values += ",\"" + c.key.toUtf8() + ".unreadable\":" + c.earlierAside;
        writeFile(R"({"format":"vantorel.Tessarine.preferences","version":1,"values":{)" + values + "}}");

        auto defaults = open();
        EXPECT_FALSE(defaults->contains(c.key));
        // The key reads as absent, yet this write must notice the undecoded entry that stands
        // behind it and move it first.
        defaults->setData(c.key, QByteArrayLiteral("[]"));
        ASSERT_TRUE(defaults->flush());
        // A second write must neither move the copy again nor lose it.
        defaults->setData(c.key, QByteArrayLiteral("[{}]"));
        ASSERT_TRUE(defaults->flush());

        QJsonObject saved = QJsonDocument::fromJson(fileBytes()).object().value(QStringLiteral("values")).toObject();
        // Both sides are printed compactly, so the indentation of the saved file does not count.
        // Were the copy missing, the left side would be an empty object and the comparison would
        // fail.
        EXPECT_EQ(QJsonDocument(saved.value(c.expectedAsideKey).toObject()).toJson(QJsonDocument::Compact),
                  QJsonDocument::fromJson(c.stored).toJson(QJsonDocument::Compact));
        if (!c.earlierAside.isEmpty()) {
            EXPECT_EQ(open()->string(c.key + QStringLiteral(".unreadable")), QStringLiteral("older copy"));
        }
        // The owner's latest value sits under the original key, so the aside copy does not get in
        // the way of normal use.
        EXPECT_EQ(open()->data(c.key), QByteArrayLiteral("[{}]"));
        // Trouble with one entry is handled inside the file; the file as a whole is not moved
        // aside.
        EXPECT_TRUE(asideFiles().isEmpty());
    }
}

TEST_F(UserDefaultsFileTest, SetIsVisibleAtOnceAndWrittenByTheEndOfTheTurn)
{
    auto defaults = open();
    QSignalSpy changed(defaults.get(), &UserDefaults::valueChanged);
    // Setting 0 on the absent key counts as a change too, so 100 calls give 100 signals, while 99
    // is the value left to be written.
    for (int i = 0; i < 100; ++i)
        defaults->setInteger(QStringLiteral("slider"), i);

    EXPECT_EQ(defaults->integer(QStringLiteral("slider")), 99);
    ASSERT_EQ(changed.count(), 100);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("slider"));
    EXPECT_TRUE(defaults->hasPendingWrite());
    EXPECT_FALSE(QFileInfo::exists(prefsPath())) << "the write waits for the end of the turn";

    // The write is handed to the writer thread at the end of the turn and lands shortly after.
    QCoreApplication::processEvents();
    // processEvents() only starts the write. It finishes on another thread, so the file may be
    // read only after the pending flag has cleared.
    ASSERT_TRUE(waitUntil([&] { return !defaults->hasPendingWrite(); }));
    EXPECT_EQ(open()->integer(QStringLiteral("slider")), 99);
}

TEST_F(UserDefaultsFileTest, RemovingAnAbsentKeyNeitherSignalsNorWrites)
{
    auto defaults = open();
    QSignalSpy changed(defaults.get(), &UserDefaults::valueChanged);
    defaults->remove(QStringLiteral("never.set"));
    // Setting an invalid QVariant acts as a removal, so on an absent key it has to be just as
    // quiet as remove().
    defaults->setObject(QStringLiteral("also.never"), QVariant());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(defaults->hasPendingWrite());
}

// 1 and 1.0 are equal as numbers. A store that skipped writes by comparing values without their
// types would drop this change, and the key would come back as an integer.
TEST_F(UserDefaultsFileTest, ChangingOnlyTheKindIsAChange)
{
    auto defaults = open();
    defaults->setInteger(QStringLiteral("n"), 1);
    ASSERT_TRUE(defaults->flush());
    defaults->setDouble(QStringLiteral("n"), 1.0);
    EXPECT_TRUE(defaults->hasPendingWrite());
    ASSERT_TRUE(defaults->flush());
    EXPECT_EQ(open()->object(QStringLiteral("n")).typeId(), QMetaType::Double);
}

TEST_F(UserDefaultsFileTest, ValuesSetRightBeforeQuitAreSaved)
{
    // A separate process is used so that the values meet a real program exit, without a test that
    // flushes or waits on their behalf.
    QProcess writer;
    writer.start(QStringLiteral(TESSARINE_PREFS_WRITER), {QStringLiteral("quit"), prefsPath()});
    ASSERT_TRUE(writer.waitForFinished(tessarine::testing::kEventBoundMs));
    // Checked before the exit code, which means nothing for a process that crashed.
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(open()->string(QStringLiteral("quit.marker")), QStringLiteral("written"));
}

TEST_F(UserDefaultsFileTest, AWriterKilledMidWriteLeavesAFileThatLoads)
{
    // The writer is killed 5, 18, 31, 44, 57 and 70 ms after its first output. The file stays in
    // place between rounds, so later writers start with one already there.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(TESSARINE_PREFS_WRITER), {QStringLiteral("loop"), prefsPath()});
        // The clock starts at the writer's first output and not at its launch. The test relies on
        // a save having landed by then, since it expects a counter of at least 1.
        ASSERT_TRUE(writer.waitForReadyRead(tessarine::testing::kEventBoundMs))
            << writer.readAllStandardError().toStdString();
        // Different moments in the write cycle on each round.
        QThread::msleep(5 + round * 13);
        ::kill(pid_t(writer.processId()), SIGKILL);
        // The process must be gone before the file is read, or it might still be replacing it.
        ASSERT_TRUE(writer.waitForFinished(tessarine::testing::kEventBoundMs));

        auto defaults = open();
        EXPECT_TRUE(asideFiles().isEmpty()) << "the killed writer left a torn file";
        EXPECT_GE(defaults->integer(QStringLiteral("counter")), 1);
        const qint64 counter = defaults->integer(QStringLiteral("counter"));
        // The payload's length is tied to the counter: 7 goes with 1007 characters, 5001 with
        // 1001. Any other length means that the two values come from different writes.
        EXPECT_EQ(defaults->string(QStringLiteral("payload"))->size(), 1000 + counter % 5000)
            << "the values of one file belong to the same write";
    }
}

} // namespace

namespace {

// Preferences kept in a dotfiles folder and linked into place, as many users keep them: every save goes
// to the link's target, as an editor saves, and the link stays a link. The target may not exist yet
// (a fresh checkout), and the link may be relative.
TEST_F(UserDefaultsFileTest, APreferencesFileThatIsALinkIsWrittenThroughIt)
{
    // linkText is stored in the link as it stands, so a relative one is resolved from the folder
    // that holds the link. "../../" climbs out of the preferences folder and the config home,
    // which works because the config home lies directly below home.path().
    struct Case {
        const char* name;
        QString linkText; // relative to the preferences folder unless absolute
        bool targetExists;
    };
    const QString dotfiles = home.path() + QStringLiteral("/dotfiles/tessarine");
    const Case cases[] = {
        {"link to a file", dotfiles + QStringLiteral("/preferences.json"), true},
        {"dangling link", dotfiles + QStringLiteral("/preferences.json"), false},
        {"relative dangling link", QStringLiteral("../../dotfiles/tessarine/preferences.json"), false},
    };
    const QString folder = QFileInfo(prefsPath()).absolutePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the target of the round before, so that a dangling link really dangles; the
        // target's folder is then made again, because only the file may be missing.
        QDir(home.path() + QStringLiteral("/dotfiles")).removeRecursively();
        QDir().mkpath(dotfiles);
        QDir().mkpath(folder);
        QFile::remove(prefsPath());
        const QString target = dotfiles + QStringLiteral("/preferences.json");
        if (c.targetExists) {
            // Uses a store opened directly on the target to create it, so the content is valid
            // before a link is involved.
            auto first = std::make_unique<UserDefaults>(std::make_unique<FilePreferencesStorage>(target));
            first->setString(QStringLiteral("kept"), QStringLiteral("from before"));
            ASSERT_TRUE(first->flush());
        }
        ASSERT_EQ(::symlink(QFile::encodeName(c.linkText).constData(), QFile::encodeName(prefsPath()).constData()), 0);

        {
            auto defaults = open();
            // Through a dangling link the store must start empty, without reporting trouble;
            // through a good link it must see the earlier value.
            EXPECT_EQ(defaults->string(QStringLiteral("kept")),
                      c.targetExists ? std::optional(QStringLiteral("from before")) : std::nullopt);
            defaults->setString(QStringLiteral("theme"), QStringLiteral("dark"));
            EXPECT_TRUE(defaults->flush());
            EXPECT_TRUE(defaults->saveError().isEmpty()) << defaults->saveError().toStdString();
        }
        EXPECT_TRUE(QFileInfo(prefsPath()).isSymLink()) << "the link was replaced by a file";
        EXPECT_TRUE(QFileInfo(target).isFile());
        // Read by way of the target's own path, which shows that the bytes landed there. The check
        // after it goes through the link, and both must agree.
        EXPECT_EQ(std::make_unique<UserDefaults>(std::make_unique<FilePreferencesStorage>(target))
                      ->string(QStringLiteral("theme")),
                  QStringLiteral("dark"));
        EXPECT_EQ(open()->string(QStringLiteral("theme")), QStringLiteral("dark"));
        EXPECT_TRUE(asideFiles().isEmpty());
    }
}

// Writes that fail where users meet them: a full disk (the kernel refusing the bytes: a file-size limit
// on this process, which fails the write as a full disk does), and preferences linked into a folder that
// is not there (a synced folder not mounted yet). Every change stays in memory and is readable, the
// failure is said once however many changes follow, the file on disk stays whole, and the write
// succeeds by itself once the cause is gone.
TEST_F(UserDefaultsFileTest, AWriteThatFailsIsSaidOnceKeptAndTriedAgain)
{
    // breakIt makes saves fail, mendIt removes the cause without touching the store, and
    // expectedReason is a part of the system's message that must reach the user.
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        QString expectedReason;
    };
    const QString missingFolder = home.path() + QStringLiteral("/sync/tessarine");
    // Filled with the current limits, which mending the first case puts back.
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write past the limit
    // fail with an error the store can report.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    const Case cases[] = {
        {"full disk",
         [] {
             // Just the soft limit is lowered to 1024 bytes, which the process may raise again
             // later. A single note of 2000 characters is already past it.
             const rlimit small{1024, RLIM_INFINITY};
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&] { ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0); }, QStringLiteral("too large")},
        {"link into a folder that is not there",
         [&] {
             // The preferences file itself is replaced by the link, so the value kept from before
             // is gone in this case, as the last check of the loop expects.
             QFile::remove(prefsPath());
             QDir(missingFolder).removeRecursively();
             ASSERT_TRUE(QFile::link(missingFolder + QStringLiteral("/preferences.json"), prefsPath()));
         },
         [&] { ASSERT_TRUE(QDir().mkpath(missingFolder)); }, QStringLiteral("No such file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(prefsPath()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
        {
            auto before = open();
            before->setString(QStringLiteral("kept"), QStringLiteral("from before"));
            ASSERT_TRUE(before->flush());
        }
        c.breakIt();
        // Taken after the cause is in place. For the dangling link it is empty, and the comparison
        // further down is then skipped.
        const QByteArray onDisk = fileBytes();

        auto defaults = open();
        // A short interval lets several retries fall within the wait below, so that a store
        // announcing each failure would be caught.
        defaults->setRetryInterval(300);
        QSignalSpy failed(defaults.get(), &UserDefaults::saveFailed);
        QSignalSpy recovered(defaults.get(), &UserDefaults::saveRecovered);
        // The first round waits for the failure to be announced; from then on the condition
        // already holds, so the later changes are made while saving is known to fail.
        for (int i = 0; i < 5; ++i) {
            defaults->setString(QStringLiteral("note.%1").arg(i), QString(2000, QChar(u'a' + i)));
            ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
        }
        // Said once, with a reason a person can act on, while later changes and retries fail too.
        QTest::qWait(1000);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_TRUE(failed.first().first().toString().contains(c.expectedReason, Qt::CaseInsensitive))
            << failed.first().first().toString().toStdString();
        EXPECT_FALSE(defaults->saveError().isEmpty());
        EXPECT_TRUE(defaults->hasPendingWrite());
        // The fifth note is made of the letter a + 4, that is e, 2000 times. It must be readable
        // although it has not reached the disk.
        EXPECT_EQ(defaults->string(QStringLiteral("note.4")), QString(2000, QChar(u'e')));
        if (!onDisk.isEmpty()) {
            EXPECT_EQ(fileBytes(), onDisk) << "the file on disk was damaged";
        }

        c.mendIt();
        // The file is written on the writer's thread before the main thread hears of it: wait for both.
        ASSERT_TRUE(waitUntil([&] { return !defaults->hasPendingWrite() && !recovered.isEmpty(); }));
        EXPECT_EQ(recovered.count(), 1);
        EXPECT_TRUE(defaults->saveError().isEmpty());
        auto reopened = open();
        EXPECT_EQ(reopened->string(QStringLiteral("note.4")), QString(2000, QChar(u'e')));
        // The name is compared as std::string because two const char pointers would be compared by
        // address.
        EXPECT_EQ(reopened->string(QStringLiteral("kept")),
                  c.name == std::string("full disk") ? std::optional(QStringLiteral("from before")) : std::nullopt);
    }
    std::signal(SIGXFSZ, previousSignal);
}

// A file too large to be the program's own is kept aside untouched and said at the start; a store that
// would grow past the bound is not written over the good file (and says why), so the next start never
// meets a file it refuses.
TEST_F(UserDefaultsFileTest, PreferencesPastTheBoundAreNeitherReadNorWrittenSilently)
{
    // The folder is made by hand, since QFile does not create missing folders.
    QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
    {
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(FilePreferencesStorage::kMaxFileBytes + 1));
    }
    {
        auto defaults = open();
        EXPECT_TRUE(defaults->allKeys().isEmpty());
        const QString notice = defaults->loadNotice();
        // The notice has to give both the reason and the name of the copy, so that the user can
        // find it.
        EXPECT_TRUE(notice.contains(QLatin1String("too large")) && notice.contains(QLatin1String(".unreadable-")))
            << notice.toStdString();
        ASSERT_EQ(asideFiles().size(), 1);
        // The same size as planted: the file was moved whole, not cut down to the bound.
        EXPECT_EQ(QFileInfo(QFileInfo(prefsPath()).absolutePath() + u'/' + asideFiles().first()).size(),
                  FilePreferencesStorage::kMaxFileBytes + 1);
        defaults->setString(QStringLiteral("small"), QStringLiteral("setting"));
        ASSERT_TRUE(defaults->flush());
        // A store opened after the good save has nothing to report; the notice belongs to the
        // start that met the bad file.
        EXPECT_TRUE(open()->loadNotice().isEmpty());

        QSignalSpy failed(defaults.get(), &UserDefaults::saveFailed);
        // The value alone fills the bound, so together with the format marker and the other entry
        // the file must exceed it, whatever form the bytes are stored in.
        defaults->setData(QStringLiteral("huge"), QByteArray(FilePreferencesStorage::kMaxFileBytes, 'x'));
        EXPECT_FALSE(defaults->flush());
        // No event loop runs between flush() and this check, so the failure must have been
        // signalled by the time flush() returns.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_TRUE(failed.first().first().toString().contains(QLatin1String("more than")))
            << failed.first().first().toString().toStdString();
        // With the large value gone the store fits again, and the same object must be able to save
        // without being reopened.
        defaults->remove(QStringLiteral("huge"));
        EXPECT_TRUE(defaults->flush());
    }
    // The small setting was saved before the refused write and must still be readable after it.
    EXPECT_EQ(open()->string(QStringLiteral("small")), QStringLiteral("setting"));
    EXPECT_TRUE(open()->loadNotice().isEmpty());
}

} // namespace
