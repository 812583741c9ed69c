#include "desktop/DesktopClutterOverlay.h"
#include "platform/bookmarks/Bookmarks.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "support/MadePictures.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/desk/QuickSettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <algorithm>
#include <map>

using namespace tessarine;
using desktop::DesktopClutterOverlayController;
using desktop::DesktopClutterOverlayView;
using desktop::GnomeWallpaperSource;
using desktop::WallpaperPresentation;
using desktop::WallpaperSource;
using widgets::desk::QuickSettingsStore;
namespace dyn = desktop::dynamicwallpaper;

namespace {

QString plistText(const QByteArray& dictBody)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + dictBody + "</dict></plist>";
    return QString::fromLatin1(xml.toBase64());
}

TEST(DynamicWallpaper, TimeOfDayIndex)
{
    struct Case {
        int n, hour, minute, index;
    } cases[] = {
        {16, 0, 0, 0}, {16, 12, 0, 8}, {16, 23, 59, 15}, {2, 11, 0, 0}, {2, 12, 0, 1}, {1, 23, 0, 0}, {0, 12, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dyn::timeOfDayIndex(c.n, c.hour, c.minute), c.index) << c.n << " " << c.hour << ":" << c.minute;
}

TEST(DynamicWallpaper, AppearanceIndexReadsLightAndDarkFromThePropertyList)
{
    const QString nested =
        plistText("<key>ap</key><dict><key>l</key><integer>0</integer><key>d</key><integer>1</integer></dict>");
    EXPECT_EQ(dyn::appearanceIndex(nested, 2, false), 0);
    EXPECT_EQ(dyn::appearanceIndex(nested, 2, true), 1);
    const QString top = plistText("<key>l</key><integer>3</integer><key>d</key><integer>2</integer>");
    EXPECT_EQ(dyn::appearanceIndex(top, 4, false), 3);

    const QString outOfRange =
        plistText("<key>ap</key><dict><key>l</key><integer>0</integer><key>d</key><integer>5</integer></dict>");
    const QString onlyLight = plistText("<key>l</key><integer>0</integer>");
    const QString stringIndex = plistText("<key>l</key><string>0</string><key>d</key><string>1</string>");
    for (const QString& bad : {outOfRange, onlyLight, stringIndex, QStringLiteral("not base64 !!"),
                               QString::fromLatin1(QByteArray("<plist><array/></plist>").toBase64()), QString()}) {
        EXPECT_FALSE(dyn::appearanceIndex(bad, 2, true).has_value()) << bad.toStdString();
    }
}

TEST(DynamicWallpaper, ChosenFrameFallsThroughAppearanceSolarAndTimeOfDay)
{
    const QString darkFive =
        plistText("<key>ap</key><dict><key>l</key><integer>0</integer><key>d</key><integer>5</integer></dict>");
    const QString solar = plistText("<key>l</key><integer>1</integer><key>d</key><integer>0</integer>");
    // "d" = 5 of 2 images: the solar rule decides.
    EXPECT_EQ(dyn::chosenFrameIndex(2, QVariantMap{{"apple_desktop:apr", darkFive}, {"apple_desktop:solar", solar}},
                                    true, 0, 0),
              0);
    // In light appearance the first rule's "l" = 0 is usable and wins.
    EXPECT_EQ(dyn::chosenFrameIndex(2, QVariantMap{{"apple_desktop:apr", darkFive}, {"apple_desktop:solar", solar}},
                                    false, 0, 0),
              0);
    EXPECT_EQ(dyn::chosenFrameIndex(2, QVariantMap{{"apple_desktop:solar", solar}}, false, 0, 0), 1);
    // Neither usable: the time of day decides.
    EXPECT_EQ(dyn::chosenFrameIndex(2, QVariantMap{{"apple_desktop:apr", darkFive}}, true, 23, 0), 1);
    EXPECT_EQ(dyn::chosenFrameIndex(16, std::nullopt, false, 12, 0), 8);
    // Fewer than two images: always the first.
    EXPECT_EQ(dyn::chosenFrameIndex(1, QVariantMap{{"apple_desktop:apr", darkFive}}, true, 23, 0), 0);
}

TEST(GnomeWallpaperSource, ReadsTheSettingsValues)
{
    EXPECT_EQ(GnomeWallpaperSource::parseUriValue("'file:///usr/share/backgrounds/a%20b.jpg'"),
              QUrl::fromLocalFile("/usr/share/backgrounds/a b.jpg"));
    EXPECT_EQ(GnomeWallpaperSource::parseUriValue("'/home/u/pic.png'"), QUrl::fromLocalFile("/home/u/pic.png"));
    for (const char* none : {"''", "", "'https://example.com/x.jpg'", "@as []"})
        EXPECT_FALSE(GnomeWallpaperSource::parseUriValue(none).has_value()) << none;

    const auto zoom = GnomeWallpaperSource::optionsFor("'zoom'");
    EXPECT_EQ(zoom.value("allowClipping").toBool(), true);
    const auto scaled = GnomeWallpaperSource::optionsFor("'scaled'");
    EXPECT_EQ(scaled.value("allowClipping").toBool(), false);
    EXPECT_TRUE(GnomeWallpaperSource::optionsFor("'none'").isEmpty());
}

// The picture GNOME's setting names is read with gsettings itself (its keyfile backend in a throw-away
// home). A picture that is not there, as the schema's default is where GNOME's backgrounds are not
// installed, is no picture, so the desktop's own (a root pixmap) can show instead of a grey sheet.
TEST(GnomeWallpaperSource, APictureThatIsNotThereIsNoPicture)
{
    tessarine::testing::TempHome home;
    tessarine::testing::EnvGuard backend("GSETTINGS_BACKEND", "keyfile");
    const auto gsettings = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("gsettings"), arguments);
        return process.waitForFinished(tessarine::testing::kEventBoundMs)
               && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    if (!gsettings(
            {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri")}))
        GTEST_SKIP() << "gsettings has no GNOME background schema here";
    const QString picture = home.file(QStringLiteral("picture.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture));

    GnomeWallpaperSource source([] { return false; });
    int changes = 0;
    source.watch([&] { ++changes; });
    const auto show = [&](const QString& path, std::optional<QUrl> expected) {
        EXPECT_TRUE(gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                               QStringLiteral("picture-uri"), QUrl::fromLocalFile(path).toString()}));
        source.reload();
        return tessarine::testing::waitUntil([&] { return source.desktopImageURL(nullptr) == expected; });
    };
    EXPECT_TRUE(show(picture, QUrl::fromLocalFile(picture)));
    EXPECT_TRUE(show(home.file(QStringLiteral("gone.png")), std::nullopt));
    EXPECT_GE(changes, 2);
    source.unwatch();
}

namespace {

// The gsettings processes this test program started that are still running.
int runningGsettingsChildren()
{
    int count = 0;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, so the fields are read after its ')'.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "gsettings" && fields.size() > 1 && fields[0] != "Z"
            && fields[1] == self)
            ++count;
    }
    return count;
}

} // namespace

// The child that hears GNOME's setting change runs only while the picture is watched: ending the watch
// ends it, and a new watch starts one again.
TEST(GnomeWallpaperSource, TheMonitorChildRunsOnlyWhileWatched)
{
    tessarine::testing::TempHome home;
    tessarine::testing::EnvGuard backend("GSETTINGS_BACKEND", "keyfile");
    GnomeWallpaperSource source([] { return false; });
    // A source an earlier test ended kills its child without waiting for it to go.
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return runningGsettingsChildren() == 0; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        source.watch([] {});
        EXPECT_TRUE(tessarine::testing::waitUntil([] { return runningGsettingsChildren() == 1; }));
        source.unwatch();
        EXPECT_TRUE(tessarine::testing::waitUntil([] { return runningGsettingsChildren() == 0; }));
    }
}

// A wallpaper source with fixed answers per screen; a screen it does not know has no picture.
class FakeWallpapers final : public WallpaperSource {
public:
    std::optional<QUrl> desktopImageURL(const QScreen* screen) const override
    {
        auto it = urls.find(screen);
        return it == urls.end() ? std::nullopt : std::optional<QUrl>(it->second);
    }
    QVariantMap desktopImageOptions(const QScreen* screen) const override
    {
        auto it = options.find(screen);
        return it == options.end() ? QVariantMap() : it->second;
    }
    void reload() override { ++reloads; }
    void watch(std::function<void()> onChange) override { watching = bool(onChange); }
    void unwatch() override { watching = false; }

    std::map<const QScreen*, QUrl> urls;
    bool watching = false;
    std::map<const QScreen*, QVariantMap> options;
    int reloads = 0;
};

class ClutterOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.set(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        picture = home.file("wallpaper.png");
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture));
    }

    std::unique_ptr<DesktopClutterOverlayController> make(std::function<QList<QScreen*>()> screens = {})
    {
        return std::make_unique<DesktopClutterOverlayController>(
            *defaults, center, wallpapers, clock,
            DesktopClutterOverlayController::Options{[this] { return dark; }, screens, false});
    }

    void hideClutter(bool on) { defaults->setBool(QuickSettingsStore::kHiddenMirrorKey, on); }
    // The panels' views have read the desktop's picture files on their workers and handed on what they
    // hold: the signature carries each file's frame.
    static bool framesKnown(const DesktopClutterOverlayController& controller)
    {
        return tessarine::testing::waitUntil(
            [&] { return !controller.contentSignature(QGuiApplication::screens()).contains(QStringLiteral("dyn:?")); });
    }

    tessarine::testing::TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    QuickSettingsStore quick{*defaults, center};
    FakeWallpapers wallpapers;
    platform::FakeClock clock;
    bool dark = false;
    QString picture;
};

TEST_F(ClutterOverlayTest, SignatureOfTwoScreensTheSecondWithoutAPicture)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    wallpapers.urls[primary] = QUrl::fromLocalFile(picture);
    wallpapers.options[primary] = {{"scaling", 3}, {"allowClipping", false}};
    auto controller = make();
    const QString url = QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);
    // The file is not read for the signature: until a view has read it, its frame is unknown.
    EXPECT_EQ(controller->contentSignature({primary, nullptr}),
              "sys|" + url + "|3|false|dyn:?||" + "|-1|true|dyn:none|lo");
    hideClutter(true);
    controller->refresh();
    ASSERT_TRUE(framesKnown(*controller));
    EXPECT_EQ(controller->contentSignature({primary, nullptr}),
              "sys|" + url + "|3|false|dyn:1|0|0|570||" + "|-1|true|dyn:none|lo");
    // Light and dark and the minute of the day are part of it.
    dark = true;
    clock.advanceSeconds(60);
    EXPECT_EQ(controller->contentSignature({primary}), "sys|" + url + "|3|false|dyn:1|0|1|571|lo");
}

TEST_F(ClutterOverlayTest, CustomPictureSignatureCarriesPathTimeSizeAndLevel)
{
    quick.setCustomDesktopClutterWallpaper(QUrl::fromLocalFile(picture));
    quick.setDesktopClutterCoverDesktopWidgets(true);
    auto controller = make();
    const QFileInfo info(picture);
    const QString time = QString::number(info.lastModified().toMSecsSinceEpoch() / 1000.0, 'g', 17);
    EXPECT_EQ(controller->contentSignature(QGuiApplication::screens()),
              "custom|" + picture + "|" + time + "|" + QString::number(info.size()) + "|hi");

    // A custom picture that is gone no longer resolves, so each screen's own picture is used instead.
    QFile::remove(picture);
    quick.setDesktopClutterCoverDesktopWidgets(false);
    EXPECT_TRUE(controller->contentSignature({nullptr}).startsWith("sys|"));
}

TEST_F(ClutterOverlayTest, PanelsFollowThePreferenceAndRebuildOnlyWhenSomethingChanged)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    wallpapers.urls[primary] = QUrl::fromLocalFile(picture);
    auto controller = make();

    controller->refresh();
    EXPECT_TRUE(controller->panels().empty());
    EXPECT_TRUE(controller->lastContentSignature().isEmpty());

    hideClutter(true);
    controller->refresh();
    ASSERT_EQ(controller->panels().size(), static_cast<size_t>(QGuiApplication::screens().size()));
    EXPECT_EQ(controller->panels().front()->geometry(), primary->geometry());
    EXPECT_EQ(controller->rebuildCount(), 1);
    ASSERT_TRUE(framesKnown(*controller));
    EXPECT_EQ(controller->rebuildCount(), 1) << "the frame the views read is the one they show";

    controller->refresh();
    EXPECT_EQ(controller->rebuildCount(), 1);

    // The minute changed: the frame tag, and so the signature, changed.
    clock.advanceSeconds(60);
    controller->refresh();
    EXPECT_EQ(controller->rebuildCount(), 2);

    // A panel lost by other means comes back at the next check.
    delete controller->panels().front().data();
    controller->refresh();
    EXPECT_EQ(controller->rebuildCount(), 3);
    EXPECT_FALSE(controller->panels().front().isNull());

    hideClutter(false);
    controller->refresh();
    EXPECT_TRUE(controller->panels().empty());
    hideClutter(true);
    controller->refresh();
    EXPECT_EQ(controller->rebuildCount(), 4);
}

TEST_F(ClutterOverlayTest, WallpaperNoticeForcesARebuildOnceStarted)
{
    hideClutter(true);
    auto controller = make();
    controller->start();
    EXPECT_EQ(controller->rebuildCount(), 1);
    quick.setDesktopClutterCoverDesktopWidgets(false); // unchanged value still posts
    EXPECT_EQ(controller->rebuildCount(), 2);
    EXPECT_GE(wallpapers.reloads, 1);
    controller->stop();
    EXPECT_TRUE(controller->panels().empty());
    quick.setDesktopClutterCoverDesktopWidgets(true);
    EXPECT_EQ(controller->rebuildCount(), 2);
}

// Six desktop switches in a row with the overlay on: the panels stay (no panel is made again) and keep
// their picture. A desktop with a picture of its own gets it in the same panel, and until it is decoded
// the picture shown before stays, never the bare background.
TEST_F(ClutterOverlayTest, DesktopSwitchesKeepThePanelsAndThePictureUntilItsReplacementIsReady)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    wallpapers.urls[primary] = QUrl::fromLocalFile(picture);
    hideClutter(true);
    auto controller = make();
    controller->refresh();
    ASSERT_FALSE(controller->views().empty());
    const QPointer<DesktopClutterOverlayView> view = controller->views().front();
    const QPointer<desktop::DesktopLayerPanel> panel = controller->panels().front();
    view->resize(100, 100);
    view->preparePicture();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->isPictureReady() && !view->image().isNull(); }));
    const int made = controller->panelsCreated();

    for (int i = 0; i < 6; ++i)
        controller->desktopSwitched();
    EXPECT_EQ(wallpapers.reloads, 6) << "each switch reads the desktop's picture again";
    EXPECT_EQ(controller->panelsCreated(), made);
    EXPECT_EQ(controller->panels().front(), panel);
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(view->isPictureReady());
    EXPECT_EQ(view->image().pixelColor(50, 50), QColor(Qt::red));

    const QString other = home.file("other-desktop.png");
    QImage blue(64, 32, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(other));
    wallpapers.urls[primary] = QUrl::fromLocalFile(other);
    controller->desktopSwitched();
    ASSERT_FALSE(view.isNull()) << "the same view shows the new picture";
    EXPECT_EQ(view->image().pixelColor(50, 50), QColor(Qt::red)) << "the old picture stays while the new decodes";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->isPictureReady(); }));
    EXPECT_EQ(view->image().pixelColor(50, 50), QColor(Qt::blue));
    EXPECT_EQ(controller->panelsCreated(), made);
}

// The view as it shows once its picture, decoded off the main thread, has come.
QImage renderView(DesktopClutterOverlayView& view, QSize size = QSize(100, 100))
{
    view.resize(size);
    view.preparePicture();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.isPictureReady(); }));
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    return image;
}

// A chosen picture takes seconds to read when it is huge: until it is in, the sheet says it is loading
// rather than staying plain; once in, the picture shows alone.
TEST_F(ClutterOverlayTest, APictureOnItsWaySaysItIsLoading)
{
    DesktopClutterOverlayView view(picture, std::nullopt, false, clock.now());
    view.resize(400, 300);
    view.preparePicture();
    // The decode runs on a worker and hands its result back through this thread's queue: until this
    // thread turns, the picture is on its way.
    ASSERT_TRUE(view.isShowingLoading());
    QImage loading(view.size(), QImage::Format_RGB32);
    view.render(&loading);
    loading.save(QStringLiteral(TESSARINE_BUILD_DIR "/clutter-loading.png"));
    int lit = 0;
    for (int y = 0; y < loading.height(); ++y) {
        for (int x = 0; x < loading.width(); ++x)
            lit += QColor(loading.pixel(x, y)).lightness() < 100 ? 1 : 0;
    }
    EXPECT_GT(lit, 50) << "words are drawn on the sheet";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view.isPictureReady(); }));
    EXPECT_FALSE(view.isShowingLoading());
}

TEST_F(ClutterOverlayTest, PictureFillsOrFitsByTheClippingOption)
{
    // A 2:1 picture on a square: filling crops the sides, fitting leaves black bars above and below.
    const QDateTime now = clock.now();
    WallpaperPresentation clip{QUrl::fromLocalFile(picture), 3, true, std::nullopt};
    WallpaperPresentation fit{QUrl::fromLocalFile(picture), 3, false, std::nullopt};
    DesktopClutterOverlayView filled(std::nullopt, clip, false, now);
    DesktopClutterOverlayView fitted(std::nullopt, fit, false, now);
    DesktopClutterOverlayView custom(picture, std::nullopt, false, now);
    WallpaperPresentation none{std::nullopt, -1, true, std::nullopt};
    DesktopClutterOverlayView black(std::nullopt, none, false, now);

    DesktopClutterOverlayView darkNone(std::nullopt, none, true, now);

    const QImage a = renderView(filled), b = renderView(fitted), c = renderView(custom), d = renderView(black);
    const QImage e = renderView(darkNone);
    a.save(QStringLiteral(TESSARINE_BUILD_DIR "/clutter-fill.png"));
    b.save(QStringLiteral(TESSARINE_BUILD_DIR "/clutter-fit.png"));
    d.save(QStringLiteral(TESSARINE_BUILD_DIR "/clutter-no-picture.png"));
    EXPECT_EQ(QColor(a.pixel(50, 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(b.pixel(50, 50)), QColor(Qt::red));
    EXPECT_EQ(QColor(c.pixel(50, 2)), QColor(Qt::red));
    // Bars beside a fitted picture and a desktop without one show a neutral colour, never black; a
    // light session's is light, a dark one's dark.
    for (const auto& [what, colour] :
         {std::pair{"bars", QColor(b.pixel(50, 2))}, std::pair{"light", QColor(d.pixel(50, 50))},
          std::pair{"dark", QColor(e.pixel(50, 50))}})
        EXPECT_GT(colour.lightness(), 40) << what;
    EXPECT_GT(QColor(d.pixel(50, 50)).lightness(), 160);
    EXPECT_LT(QColor(e.pixel(50, 50)).lightness(), 100);
}

// Two frames of 1x1 pixels, as a dynamic desktop picture that follows the time of day holds more.
QByteArray twoFrameGif()
{
    const QByteArray frame = QByteArray::fromHex("21f90400000000002c000000000100010000020244"
                                                 "0100");
    return QByteArray::fromHex("474946383961010001008000000000"
                               "00ffffff")
           + frame + frame + QByteArray::fromHex("3b");
}

// Nothing wakes the overlay while nothing it shows can change: a still picture sets no check at all,
// a dynamic one only for the minute its frame changes, and the off state none.
TEST_F(ClutterOverlayTest, ChecksAreSetOnlyForAFrameChange)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    wallpapers.urls[primary] = QUrl::fromLocalFile(picture);
    auto controller = make();
    controller->start();
    EXPECT_TRUE(controller->panels().empty());
    EXPECT_FALSE(controller->isCovering());
    EXPECT_EQ(controller->nextFrameCheck(), std::nullopt);

    // The preference is followed as it changes, without a tick.
    hideClutter(true);
    EXPECT_FALSE(controller->panels().empty());
    EXPECT_TRUE(controller->isCovering());
    EXPECT_EQ(controller->nextFrameCheck(), std::nullopt) << "a still picture never changes with the time";

    const QString dynamic = home.file("dynamic.gif");
    QFile gif(dynamic);
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(twoFrameGif());
    gif.close();
    ASSERT_EQ(dyn::readFrames(dynamic).count, 2);
    wallpapers.urls[primary] = QUrl::fromLocalFile(dynamic);
    controller->forceRefresh();
    // Two frames: the first until noon, the second from then (09:30 now). Known once the view that
    // decodes the file has read it.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller->nextFrameCheck().has_value(); }));
    EXPECT_EQ(controller->nextFrameCheck(), QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    EXPECT_EQ(dyn::nextFrameChange(dyn::readFrames(dynamic), false, QDateTime(QDate(2026, 3, 1), QTime(12, 0, 30))),
              QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    const int rebuilds = controller->rebuildCount();
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    controller->refresh();
    EXPECT_EQ(controller->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(controller->nextFrameCheck(), QDateTime(QDate(2026, 3, 2), QTime(0, 0)));

    hideClutter(false);
    EXPECT_TRUE(controller->panels().empty());
    EXPECT_FALSE(controller->isCovering());
    EXPECT_EQ(controller->nextFrameCheck(), std::nullopt);
    hideClutter(true);
    controller->stop();
    EXPECT_FALSE(controller->isCovering());
    EXPECT_EQ(controller->nextFrameCheck(), std::nullopt);
    EXPECT_TRUE(controller->panels().empty());
}

// The desktop's picture is watched (on GNOME, by a gsettings child that runs as long as the watch)
// only while the overlay shows it, not for the whole session.
TEST_F(ClutterOverlayTest, TheDesktopsPictureIsWatchedOnlyWhileTheOverlayShows)
{
    auto controller = make();
    controller->start();
    EXPECT_FALSE(wallpapers.watching);
    hideClutter(true);
    EXPECT_TRUE(wallpapers.watching);
    hideClutter(false);
    EXPECT_FALSE(wallpapers.watching);
    hideClutter(true);
    controller->stop();
    EXPECT_FALSE(wallpapers.watching);
}

// A custom picture replaced on disk shows without any tick: its file is watched.
TEST_F(ClutterOverlayTest, AReplacedCustomPictureIsRebuiltFromItsFilesNotice)
{
    quick.setCustomDesktopClutterWallpaper(QUrl::fromLocalFile(picture));
    quick.setDesktopClutterUseCustomWallpaper(true);
    hideClutter(true);
    auto controller = make();
    controller->start();
    ASSERT_FALSE(controller->panels().empty());
    ASSERT_TRUE(controller->customImagePath());
    EXPECT_EQ(controller->nextFrameCheck(), std::nullopt);
    const int rebuilds = controller->rebuildCount();

    // Written elsewhere and renamed over it, as editors and downloads do.
    QImage bigger(128, 64, QImage::Format_RGB32);
    bigger.fill(Qt::blue);
    const QString staged = home.file("staged.png");
    ASSERT_TRUE(bigger.save(staged));
    ASSERT_TRUE(QFile::remove(picture));
    ASSERT_TRUE(QFile::rename(staged, picture));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller->rebuildCount() > rebuilds; }));
    // The folder's notice and the file's may each bring a rebuild: the picture is read from the view
    // that stays.
    const auto shownColour = [&] {
        const auto& views = controller->views();
        if (views.empty() || !views.front() || !views.front()->isPictureReady() || views.front()->image().isNull())
            return QColor();
        const QImage& image = views.front()->image();
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return shownColour() == QColor(Qt::blue); }));

    // Still watched after the rename: a second change shows too.
    const int afterFirst = controller->rebuildCount();
    QImage wider(256, 64, QImage::Format_RGB32);
    wider.fill(Qt::green);
    ASSERT_TRUE(wider.save(picture));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller->rebuildCount() > afterFirst; }));
    controller->stop();
}

// A photo of 36 megapixels shows (Qt alone refuses to decode one whole), as does a picture of that
// size that can only be decoded whole. Each is decoded off the main thread, at the screen's size: the
// view holds a screen's worth of pixels, not the photo's.
TEST_F(ClutterOverlayTest, A36MegapixelPictureShowsDecodedAtTheScreensSize)
{
    const QSize photoSize(7360, 4912);
    QImage photo(photoSize, QImage::Format_RGB32);
    photo.fill(QColor(30, 140, 60));
    // A different band along the top: filling a 16:10 screen crops the sides, never the top.
    QPainter(&photo).fillRect(QRect(0, 0, photoSize.width(), 200), QColor(200, 40, 40));
    const QString jpeg = home.file("photo.jpg");
    const QString png = home.file("picture.png");
    ASSERT_TRUE(photo.save(jpeg, "JPG", 85));
    ASSERT_TRUE(photo.save(png, "PNG", 0));
    photo = QImage();
    const QSize screen(1512, 982);
    for (const QString& path : {jpeg, png}) {
        SCOPED_TRACE(path.toStdString());
        DesktopClutterOverlayView view(path, std::nullopt, false, clock.now());
        view.resize(screen);
        view.preparePicture();
        EXPECT_FALSE(view.isPictureReady()) << "decoded on the calling thread";
        const QImage shown = renderView(view, screen);
        EXPECT_EQ(view.image().size(), screen);
        const QColor middle(shown.pixel(screen.width() / 2, screen.height() / 2));
        EXPECT_NEAR(middle.green(), 140, 12);
        EXPECT_NEAR(middle.red(), 30, 12);
        EXPECT_GT(QColor(shown.pixel(screen.width() / 2, 10)).red(), 150);
    }
}

// A camera-size photo as PNG: 12000 x 9000, a green-to-pale-blue sky with a sensor's grain, saved by Qt
// (about 100 MB: the grain is what makes a photo's PNG large). ImageMagick's resource policy here stops
// it short of a picture this size. Made once per build folder, as the other made pictures are.
QString grainyPhotoPng()
{
    const QString folder = QStringLiteral(TESSARINE_BUILD_DIR "/made-pictures");
    const QString path = folder + QStringLiteral("/photo-12000x9000-grain.png");
    if (QFileInfo(path).isFile())
        return path;
    QDir().mkpath(folder);
    QImage photo(12000, 9000, QImage::Format_RGB32);
    quint32 noise = 0x9e3779b9u;
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        const double t = double(y) / (photo.height() - 1);
        const int r = int(0x2a + t * (0xc8 - 0x2a)), g = int(0x6e + t * (0xd2 - 0x6e)),
                  b = int(0x3c + t * (0xe6 - 0x3c));
        for (int x = 0; x < photo.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int((noise >> 24) % 33) - 16;
            line[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255), std::clamp(b + grain, 0, 255));
        }
    }
    const QString part = path + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    // Quality 90: zlib's fastest level, as a camera's raw converter might save.
    if (!photo.save(part, "PNG", 90)) {
        QFile::remove(part);
        return {};
    }
    QFile::rename(part, path);
    QFile::remove(part);
    return QFileInfo(path).isFile() ? path : QString();
}

// A PNG of one colour with its rows interlaced (Adam7), written a row at a time.
bool writeInterlacedPng(const QString& path, QSize size)
{
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(size.width()) * 3);
    for (size_t x = 0; x < row.size(); x += 3) {
        row[x] = 0x32;
        row[x + 1] = 0x64;
        row[x + 2] = 0xc8;
    }
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y)
            png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

// A camera-size photo saved as PNG (108 megapixels, past the 64 MB a picture is read into memory
// whole) shows, read from its file row by row at the screen's size. An interlaced PNG past the decode
// limit cannot be read so: the sheet says why on screen instead of staying plain grey.
TEST_F(ClutterOverlayTest, APhotoPngPastSixtyFourMegabytesShowsAndOneThatCannotSaysWhy)
{
    const QString photo = grainyPhotoPng();
    ASSERT_FALSE(photo.isEmpty()) << "the photo could not be made";
    ASSERT_GT(QFileInfo(photo).size(), 64LL * 1024 * 1024);
    const QSize screen(1512, 982);
    DesktopClutterOverlayView view(photo, std::nullopt, false, clock.now());
    view.resize(screen);
    view.preparePicture();
    EXPECT_FALSE(view.isPictureReady()) << "decoded on the calling thread";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view.isPictureReady(); }, 240000));
    ASSERT_FALSE(view.image().isNull()) << view.problem().toStdString();
    EXPECT_EQ(view.image().size(), screen);
    EXPECT_TRUE(view.problem().isEmpty());
    // The gradient runs from green at the top to pale blue at the bottom.
    const QImage& shown = view.image();
    const QColor top(shown.pixel(screen.width() / 2, 5)), bottom(shown.pixel(screen.width() / 2, screen.height() - 5));
    EXPECT_GT(top.green(), top.red() + 40);
    EXPECT_GT(bottom.blue(), top.blue() + 60);

    // An interlaced PNG of 72 megapixels, past the decode limit whole, written by libpng (Qt writes none).
    const QString interlaced = home.file(QStringLiteral("interlaced-9000x8000.png"));
    ASSERT_TRUE(writeInterlacedPng(interlaced, QSize(9000, 8000)));
    ASSERT_FALSE(interlaced.isEmpty());
    DesktopClutterOverlayView refused(interlaced, std::nullopt, false, clock.now());
    const QImage sheet = renderView(refused, screen);
    EXPECT_TRUE(refused.image().isNull());
    EXPECT_TRUE(refused.problem().contains(QStringLiteral("interlaced-9000x8000.png is an interlaced PNG")))
        << refused.problem().toStdString();
    // The words are on the sheet: darker pixels than its grey along the middle.
    int marks = 0;
    for (int x = 0; x < screen.width(); ++x) {
        for (int y = screen.height() / 2 - 40; y < screen.height() / 2 + 40; ++y)
            marks += QColor(sheet.pixel(x, y)).lightness() < 120;
    }
    EXPECT_GT(marks, 200) << "the sheet says nothing";
    sheet.save(tessarine::testing::screenshotPath(QStringLiteral("desktop-overlay-interlaced-png")));
}

// Where KDE Plasma and XFCE keep the picture, in the shapes they write.
TEST(FileWallpaperSource, ReadsThePictureWhereTheDesktopKeepsIt)
{
    using desktop::FileWallpaperSource;
    const QByteArray plasma = R"([ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu

[Containments][1]
activityId=
formfactor=2
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][1][Wallpaper][org.kde.image][General]
Image=file:///usr/share/wallpapers/Panel/contents/images/1x1.png

[Containments][2]
activityId=a1b2
formfactor=0
lastScreen=0
plugin=org.kde.plasma.folder
wallpaperplugin=org.kde.color

[Containments][2][Wallpaper][org.kde.color][General]
Color=0,0,0

[Containments][7]
activityId=a1b2
lastScreen=0
plugin=org.kde.plasma.folder
wallpaperplugin=org.kde.image

[Containments][7][Wallpaper][org.kde.image][General]
FillMode=1
Image=file:///home/me/Pictures/lake%20view.jpg
SlidePaths=/usr/share/wallpapers/
)";
    const QByteArray xfce = R"(<?xml version="1.0" encoding="UTF-8"?>

<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
      <property name="monitorVirtual-1" type="empty">
        <property name="workspace0" type="empty">
          <property name="color-style" type="int" value="0"/>
          <property name="image-style" type="int" value="4"/>
          <property name="last-image" type="string" value="/usr/share/backgrounds/xfce/xfce-shapes.svg"/>
        </property>
      </property>
    </property>
  </property>
  <property name="desktop-icons" type="empty">
    <property name="style" type="int" value="2"/>
  </property>
</channel>
)";
    struct Case {
        const char* what;
        FileWallpaperSource::Reading reading;
        std::optional<QUrl> url;
        bool clipping;
    };
    // The panel's containment and the colour wallpaper are not the desktop's picture.
    const std::vector<Case> cases = {
        {"plasma", FileWallpaperSource::parsePlasmaAppletsrc(plasma),
         QUrl::fromLocalFile("/home/me/Pictures/lake view.jpg"), false},
        {"xfce", FileWallpaperSource::parseXfceDesktopXml(xfce),
         QUrl::fromLocalFile("/usr/share/backgrounds/xfce/xfce-shapes.svg"), false},
        {"plasma without a picture",
         FileWallpaperSource::parsePlasmaAppletsrc("[Containments][2]\nwallpaperplugin=org.kde.color\n"), std::nullopt,
         true},
        {"xfce without a picture", FileWallpaperSource::parseXfceDesktopXml("<channel name=\"xfce4-desktop\"/>"),
         std::nullopt, true},
        {"not a file",
         FileWallpaperSource::parseXfceDesktopXml("<channel><property name=\"last-image\" value=\"\"/></channel>"),
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reading.url, c.url) << c.what;
        if (c.url) {
            EXPECT_EQ(c.reading.options.value(WallpaperSource::kAllowClippingOption).toBool(), c.clipping) << c.what;
        }
    }
}

TEST(FileWallpaperSource, AChangedSettingsFileIsAnnounced)
{
    using desktop::FileWallpaperSource;
    tessarine::testing::TempHome home;
    const QString path = home.file(QStringLiteral("xfce4-desktop.xml"));
    const auto write = [&path](const QString& image) {
        // Written as the desktop does it: a new file renamed over the old one.
        QFile file(path + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<channel name=\"xfce4-desktop\"><property name=\"last-image\" type=\"string\" value=\""
                   + image.toUtf8() + "\"/></channel>");
        file.close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
    };
    write(QStringLiteral("/pictures/one.png"));
    FileWallpaperSource source(FileWallpaperSource::Desktop::xfce, path);
    int changes = 0;
    source.watch([&changes] { ++changes; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return changes >= 1; })) << "the first reading is announced";
    EXPECT_EQ(source.desktopImageURL(nullptr), QUrl::fromLocalFile("/pictures/one.png"));
    write(QStringLiteral("/pictures/two.png"));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return changes >= 2; }));
    EXPECT_EQ(source.desktopImageURL(nullptr), QUrl::fromLocalFile("/pictures/two.png"));
    source.unwatch();
}

// The settings file is the desktop's, in a home that may be slow or hung: the caller is answered at
// once with what was read last (nothing at first), and what is no settings file reads as no picture.
TEST(FileWallpaperSource, TheSettingsFileIsReadOnAWorkerAndWhatIsNoSettingsFileIsNoPicture)
{
    using desktop::FileWallpaperSource;
    tessarine::testing::TempHome home;
    const QByteArray setting =
        "<channel name=\"xfce4-desktop\"><property name=\"last-image\" type=\"string\" value=\"/p/one.png\"/></channel>";
    const auto file = [&](const QString& name, const QByteArray& text) {
        const QString path = home.file(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return path;
    };
    const QString fifo = home.file(QStringLiteral("fifo.xml"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = home.file(QStringLiteral("folder.xml"));
    QDir().mkpath(folder);
    struct Case {
        const char* what;
        QString path;
        std::optional<QUrl> url;
    } cases[] = {
        {"a settings file", file(QStringLiteral("plain.xml"), setting), QUrl::fromLocalFile("/p/one.png")},
        {"a FIFO in its place", fifo, std::nullopt},
        {"a folder in its place", folder, std::nullopt},
        {"a file far larger than settings are", file(QStringLiteral("huge.xml"), setting + QByteArray(5 << 20, ' ')),
         std::nullopt},
        {"no file", home.file(QStringLiteral("missing.xml")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileWallpaperSource source(FileWallpaperSource::Desktop::xfce, c.path);
        int changes = 0;
        source.watch([&changes] { ++changes; });
        EXPECT_EQ(source.desktopImageURL(nullptr), std::nullopt) << "nothing is read on the caller's thread";
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return changes >= 1; }));
        EXPECT_EQ(source.desktopImageURL(nullptr), c.url);
        source.unwatch();
    }
}

} // namespace
