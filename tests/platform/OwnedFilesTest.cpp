#include "platform/paths/OwnedFiles.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <sys/stat.h>

using tessarine::platform::OwnedFileCopies;
using tessarine::testing::TempHome;
using tessarine::testing::waitUntil;

namespace {

constexpr qint64 kBound = 1024;

QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OwnedFileCopiesTest : public ::testing::Test {
protected:
    QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    TempHome home;
    QString folder = home.file(QStringLiteral("icons"));
    QString destination = folder + QStringLiteral("/app.png");
    OwnedFileCopies copies;
};

// A pick the copy cannot take leaves the picture in place and no temporary file, and a FIFO picked by
// mistake is refused at once: a worker that opened it would wait for a writer for good.
TEST_F(OwnedFileCopiesTest, ARefusedSourceChangesNothingAndNeverWaits)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_FALSE(write(destination, "the picture before").isEmpty());
    const QString fifo = home.file(QStringLiteral("Pictures/pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folderPicked = home.file(QStringLiteral("Pictures/album.png"));
    ASSERT_TRUE(QDir().mkpath(folderPicked));
    struct Case {
        const char* what;
        QString source;
    };
    const std::vector<Case> cases = {
        {"a FIFO", fifo},
        {"a folder", folderPicked},
        {"a missing file", home.file(QStringLiteral("Pictures/gone.png"))},
        {"a file past the bound", write(home.file(QStringLiteral("Pictures/huge.png")), QByteArray(kBound + 1, 'x'))},
    };
    for (const Case& c : cases) {
        std::optional<bool> result;
        copies.replaceWithCopy(QStringLiteral("app"), c.source, destination, folder, kBound,
                               [&](bool copied) { result = copied; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000)) << c.what << ": the copy never ended";
        EXPECT_FALSE(*result) << c.what;
        EXPECT_EQ(read(destination), QByteArray("the picture before")) << c.what;
        EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("app.png")}) << c.what << ": a temporary file was left";
    }
}

// The copy runs on a worker: the call returns before it is done. Picks of one record land in the order
// made, and one made while another waits replaces it, so the last pick is the picture kept.
TEST_F(OwnedFileCopiesTest, CopiesOfOneRecordRunInTurnAndTheLastPickWins)
{
    const QString first = write(home.file(QStringLiteral("Pictures/first.png")), "first");
    const QString second = write(home.file(QStringLiteral("Pictures/second.png")), "second");
    const QString third = write(home.file(QStringLiteral("Pictures/third.png")), "third");
    const QString other = write(home.file(QStringLiteral("Pictures/other.png")), "other");
    QStringList landed;
    const auto pick = [&](const QString& source, const QString& key = QStringLiteral("app"),
                          const QString& to = QString()) {
        copies.replaceWithCopy(key, source, to.isEmpty() ? destination : to, folder, kBound,
                               [&landed, source](bool copied) {
                                   if (copied)
                                       landed.append(QFileInfo(source).baseName());
                               });
    };
    pick(first);
    EXPECT_TRUE(landed.isEmpty()) << "copied on the caller's thread";
    EXPECT_TRUE(copies.isBusy());
    pick(second);
    pick(third);
    pick(other, QStringLiteral("another record"), folder + QStringLiteral("/another.png"));
    ASSERT_TRUE(waitUntil([&] { return !copies.isBusy(); }, 30000));
    EXPECT_EQ(landed.size(), 3) << landed.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(landed.contains(QStringLiteral("second"))) << "the second pick, replaced while it waited, is copied";
    ASSERT_TRUE(landed.contains(QStringLiteral("first")) && landed.contains(QStringLiteral("third")));
    EXPECT_LT(landed.indexOf(QStringLiteral("first")), landed.indexOf(QStringLiteral("third")));
    EXPECT_EQ(read(destination), QByteArray("third"));
    EXPECT_EQ(read(folder + QStringLiteral("/another.png")), QByteArray("other"));
}

// The icon removed (or another kind chosen) while its picture is copied: nothing arrives and the copy
// is not left behind in the folder.
TEST_F(OwnedFileCopiesTest, ACancelledCopyNeverArrivesAndLeavesNothing)
{
    const QString first = write(home.file(QStringLiteral("Pictures/first.png")), "first");
    const QString second = write(home.file(QStringLiteral("Pictures/second.png")), "second");
    int arrived = 0;
    copies.replaceWithCopy(QStringLiteral("app"), first, destination, folder, kBound, [&](bool) { ++arrived; });
    copies.replaceWithCopy(QStringLiteral("app"), second, destination, folder, kBound, [&](bool) { ++arrived; });
    copies.cancel(QStringLiteral("app"));
    ASSERT_TRUE(waitUntil([&] { return !copies.isBusy(); }, 30000));
    EXPECT_EQ(arrived, 0);
    EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(QLatin1Char(' ')).toStdString();

    // A pick after the cancel is copied as usual.
    std::optional<bool> result;
    copies.replaceWithCopy(QStringLiteral("app"), second, destination, folder, kBound,
                           [&](bool copied) { result = copied; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
    EXPECT_TRUE(*result);
    EXPECT_EQ(read(destination), QByteArray("second"));
}

} // namespace
