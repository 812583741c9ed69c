/*
 * Checks that a bookmark, a byte record made from a file URL or a path, leads back to the same
 * file. resolve() returns a path, a URL and a stale flag, or an error when nothing is there or the
 * record makes no sense. The tests also cover names that are not valid text, where only the raw
 * bytes identify the file, and the counting of startAccessing against stopAccessing.
 */
#include "platform/bookmarks/Bookmarks.h"
#include "platform/files/NativePath.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

using tessarine::platform::Bookmarks;
using tessarine::testing::TempHome;

namespace {

// A failed assert here leaves only this helper; the test that called it runs on. The file is
// closed, and so flushed, when the helper returns.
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
    // The folder was given with a trailing slash and comes back without it.
    EXPECT_EQ(Bookmarks::resolve(*folder)->path, home.path() + QStringLiteral("/Documents"));
}

// A name that is no valid UTF-8 (Latin-1 "café") keeps its bytes from the URL to the bookmark and
// back: the text path would be "caf\uFFFD", which names no file.
TEST(Bookmarks, ANameThatIsNoTextKeepsItsBytesThroughTheBookmark)
{
    using namespace tessarine::platform;
    TempHome home;
    // The space ends the \xe9 escape. It also has to become %20 in the URL, and the # has to
    // become %23, or the rest of the name would be taken for a fragment.
    const QByteArray native = QFile::encodeName(home.path()) + "/caf\xe9 #1.txt";
    // Made with fopen because a QString path cannot carry the raw byte.
    FILE* file = std::fopen(native.constData(), "wb");
    ASSERT_TRUE(file);
    std::fclose(file);
    const QUrl url = fileUrlFromNativePath(native);
    EXPECT_FALSE(hasTextPath(url));
    EXPECT_EQ(nativePathOf(url), native);
    EXPECT_TRUE(url.toEncoded().endsWith("/caf%E9%20%231.txt")) << url.toEncoded().toStdString();
    EXPECT_EQ(pathOrUrlArgument(url), QString::fromLatin1(url.toEncoded())) << "a program is given the URL";
    EXPECT_TRUE(nativeFileStatus(native).isRegularFile);
    EXPECT_FALSE(QFile::exists(url.toLocalFile())) << "the text path names nothing";

    const auto bookmark = Bookmarks::create(url);
    ASSERT_TRUE(bookmark);
    const auto resolved = Bookmarks::resolve(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_FALSE(resolved->isStale);
    // Compared as bytes, since two different names can turn into the same text once bad bytes are
    // replaced. The path checked next is that lossy text form.
    EXPECT_EQ(nativePathOf(resolved->url()), native);
    EXPECT_TRUE(resolved->path.endsWith(QStringLiteral("/caf\uFFFD #1.txt")));

    // A name that is text goes on as ever: its path, and no bytes of its own in the record.
    const QUrl plain = QUrl::fromLocalFile(home.file(QStringLiteral("caf\u00e9.txt")));
    writeFile(plain.toLocalFile(), "x");
    EXPECT_TRUE(hasTextPath(plain));
    EXPECT_EQ(pathOrUrlArgument(plain), plain.toLocalFile());
    EXPECT_EQ(fileUrlFromNativePath(nativePathOf(plain)), plain);
    // Searches the raw record for the field name, so the extra field appears only for names that
    // need it.
    EXPECT_FALSE(Bookmarks::create(plain)->contains("nativePath"));
    ::unlink(native.constData());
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
    // The original file still exists as notes.old, yet the bookmark does not follow it: resolving
    // goes by the recorded path.
    EXPECT_EQ(Bookmarks::resolve(*bookmark).error(), Bookmarks::Error::FileNotFound);

    writeFile(path, "second");
    const auto resolved = Bookmarks::resolve(*bookmark);
    ASSERT_TRUE(resolved);
    // Stale is not a failure. The path is still returned, and the flag tells the caller that
    // another file now sits there.
    EXPECT_TRUE(resolved->isStale);
    EXPECT_EQ(resolved->path, path);
}

TEST(Bookmarks, BadInputIsAnErrorNotACrash)
{
    TempHome home;
    EXPECT_EQ(Bookmarks::create(QUrl(QStringLiteral("https://example.org/a"))).error(), Bookmarks::Error::NotAFileUrl);
    EXPECT_EQ(Bookmarks::createFromPath(home.path() + QStringLiteral("/absent")).error(),
              Bookmarks::Error::FileNotFound);
    // The second entry passes its length because a plain literal would end at the zero byte. The
    // third names a folder that normally exists but has no other field; the last has more fields,
    // but its path is relative.
    for (const QByteArray& junk :
         {QByteArray(), QByteArray("\x00\x01", 2), QByteArray("{\"path\":\"/tmp\"}"),
          QByteArray(R"({"bookmark":"vantorel.Tessarine","path":"rel","device":"1","inode":"2"})")})
        EXPECT_EQ(Bookmarks::resolve(junk).error(), Bookmarks::Error::Malformed) << junk.toStdString();
}

TEST(Bookmarks, AccessIsGrantedForExistingPathsAndBalanced)
{
    TempHome home;
    const QString path = home.path();
    EXPECT_TRUE(Bookmarks::startAccessing(path));
    EXPECT_TRUE(Bookmarks::startAccessing(path + u'/'));
    // Both spellings, with and without the slash, add to one count.
    EXPECT_EQ(Bookmarks::activeAccessCount(path), 2);
    Bookmarks::stopAccessing(path);
    Bookmarks::stopAccessing(path);
    Bookmarks::stopAccessing(path); // one too many is harmless
    // Two starts and three stops must end at 0, not -1, or the next start would be cancelled out.
    EXPECT_EQ(Bookmarks::activeAccessCount(path), 0);
    EXPECT_FALSE(Bookmarks::startAccessing(path + QStringLiteral("/absent")));
}

} // namespace
