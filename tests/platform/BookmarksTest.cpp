#include "platform/bookmarks/Bookmarks.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

using tessarine::platform::Bookmarks;
using tessarine::testing::TempHome;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(Bookmarks, RoundTripGivesThePathAndIsNotStale)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("Documents/report.txt"));
    writeFile(path, "hello");

    const auto bookmark = Bookmarks::create(QUrl::fromLocalFile(path));
    ASSERT_TRUE(bookmark);
    const auto resolved = Bookmarks::resolve(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, path);
    EXPECT_EQ(resolved->url(), QUrl::fromLocalFile(path));
    EXPECT_FALSE(resolved->isStale);

    // Folders work the same way; a relative path is made absolute.
    const auto folder = Bookmarks::createFromPath(home.path() + QStringLiteral("/Documents/"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(Bookmarks::resolve(*folder)->path, home.path() + QStringLiteral("/Documents"));
}

TEST(Bookmarks, MissingFileFailsAndReplacedFileIsStale)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("notes.txt"));
    writeFile(path, "first");
    const auto bookmark = Bookmarks::createFromPath(path);
    ASSERT_TRUE(bookmark);

    // Same path, another file: keep the original inode busy so the new file cannot reuse it.
    const QString moved = home.file(QStringLiteral("notes.old"));
    ASSERT_TRUE(QFile::rename(path, moved));
    EXPECT_EQ(Bookmarks::resolve(*bookmark).error(), Bookmarks::Error::FileNotFound);

    writeFile(path, "second");
    const auto resolved = Bookmarks::resolve(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->isStale);
    EXPECT_EQ(resolved->path, path);
}

TEST(Bookmarks, BadInputIsAnErrorNotACrash)
{
    TempHome home;
    EXPECT_EQ(Bookmarks::create(QUrl(QStringLiteral("https://example.org/a"))).error(), Bookmarks::Error::NotAFileUrl);
    EXPECT_EQ(Bookmarks::createFromPath(home.path() + QStringLiteral("/absent")).error(),
              Bookmarks::Error::FileNotFound);
    for (const QByteArray& junk : {QByteArray(), QByteArray("\x00\x01", 2), QByteArray("{\"path\":\"/tmp\"}"),
                                   QByteArray(R"({"bookmark":"vantorel.Tessarine","path":"rel","device":"1","inode":"2"})")})
        EXPECT_EQ(Bookmarks::resolve(junk).error(), Bookmarks::Error::Malformed) << junk.toStdString();
}

TEST(Bookmarks, AccessIsGrantedForExistingPathsAndBalanced)
{
    TempHome home;
    const QString path = home.path();
    EXPECT_TRUE(Bookmarks::startAccessing(path));
    EXPECT_TRUE(Bookmarks::startAccessing(path + u'/'));
    EXPECT_EQ(Bookmarks::activeAccessCount(path), 2);
    Bookmarks::stopAccessing(path);
    Bookmarks::stopAccessing(path);
    Bookmarks::stopAccessing(path); // one too many is harmless
    EXPECT_EQ(Bookmarks::activeAccessCount(path), 0);
    EXPECT_FALSE(Bookmarks::startAccessing(path + QStringLiteral("/absent")));
}

} // namespace
