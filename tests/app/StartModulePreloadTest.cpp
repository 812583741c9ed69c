// The list of modules a start loads ahead: what it keeps, what it refuses to read, and that the listed
// modules end up mapped without anyone waiting for them.

#include "app/StartModulePreload.h"

#include "platform/symbols/StartSymbols.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/work/StartGate.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmapCache>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tessarine::app {
namespace {

bool mapped(const QString& fileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(fileName.toUtf8());
}

class StartModulePreloadTest : public ::testing::Test {
protected:
    QString write(const QByteArray& content)
    {
        const QString file = home.file(QStringLiteral("list"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return file;
    }

    testing::TempHome home;
};

TEST_F(StartModulePreloadTest, OnlyModuleNamesAreReadFromTheList)
{
    struct Case {
        const char* what;
        QByteArray content;
        QStringList expected;
    } cases[] = {
        {"names, one a line", "trackers\nagenda\n", {"trackers", "agenda"}},
        {"spaces and a missing last newline", "  git \r\nmarket", {"git", "market"}},
        {"duplicates kept once", "git\ngit\n", {"git"}},
        {"paths and other names left out", "../../tmp/evil\n/usr/lib/x\nGit\nlib-x\n\ngit\n", {"git"}},
        {"an overlong name left out", QByteArray(40, 'a') + "\ndesk\n", {"desk"}},
        {"binary noise", QByteArray("\x00\xff\xfe\n", 4) + "media\n", {"media"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StartModulePreload::readList(write(c.content)), c.expected);
    }
}

TEST_F(StartModulePreloadTest, AHugeFileAFifoOrNoFileGiveABoundedOrEmptyList)
{
    // A list far longer than any real one is not read at all.
    const QString huge = write(QByteArray(64 * 1024, '\n') + "git\n");
    EXPECT_TRUE(StartModulePreload::readList(huge).isEmpty());

    const QString fifo = home.file(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(StartModulePreload::readList(fifo).isEmpty());

    EXPECT_TRUE(StartModulePreload::readList(home.file(QStringLiteral("none"))).isEmpty());
}

TEST_F(StartModulePreloadTest, AWrittenListReadsBackAndItsFolderIsPrivate)
{
    const QString file = home.file(QStringLiteral("cache/vantorel.Tessarine/start-modules"));
    ASSERT_TRUE(StartModulePreload::writeList(
        file, {QStringLiteral("trackers"), QStringLiteral("../x"), QStringLiteral("git")}));
    EXPECT_EQ(StartModulePreload::readList(file), (QStringList{QStringLiteral("trackers"), QStringLiteral("git")}));
    EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(StartModulePreloadTest, ListedModulesAreMappedWithoutAnyoneWaiting)
{
    ASSERT_FALSE(mapped(QStringLiteral("libtessarine_widgets_git.so")));
    StartModulePreload::start(QStringLiteral(TESSARINE_TEST_MODULE_DIR),
                              {QStringLiteral("nosuchmodule"), QStringLiteral("git")});
    EXPECT_TRUE(tessarine::testing::waitUntil([] { return mapped(QStringLiteral("libtessarine_widgets_git.so")); }));
    EXPECT_FALSE(mapped(QStringLiteral("libtessarine_widgets_market.so")));
}

// The symbols the strip drew before its first paint last time reach the symbol map from the start's
// thread: with the theme's names they were kept under, the kept drawing is what the strip paints.
TEST_F(StartModulePreloadTest, TheSymbolsKeptLastTimeAreHandedToTheSymbolMap)
{
    platform::hasSymbol(QStringLiteral("hourglass"));
    QImage solidMask(24, 24, QImage::Format_Alpha8);
    solidMask.fill(255);
    ASSERT_TRUE(platform::StartSymbols::write(
        platform::StartSymbols::file(),
        {QIcon::themeName(), QIcon::fallbackThemeName(), {{QStringLiteral("hourglass"), 24, solidMask}}}));
    QImage solid(24, 24, QImage::Format_ARGB32_Premultiplied);
    solid.fill(Qt::white);
    auto drawnHourglass = [] {
        QPixmapCache::clear();
        return platform::symbolPixmap(QStringLiteral("hourglass"), 24, Qt::white)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    ASSERT_NE(drawnHourglass(), solid);

    platform::StartGate::hold();
    StartModulePreload::start(QStringLiteral(TESSARINE_TEST_MODULE_DIR), {});
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return drawnHourglass() == solid; }));
    // Once the strip has shown, symbols draw from the theme again.
    platform::StartGate::open();
    EXPECT_NE(drawnHourglass(), solid);
}

} // namespace
} // namespace tessarine::app
