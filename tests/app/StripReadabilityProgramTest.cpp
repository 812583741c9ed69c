// The strip's text, symbols and overflow item read back from the screen of a desktop with a compositing
// manager, over light, dark and mid-grey wallpapers set the way window-manager desktops set them (feh's
// root pixmap), in the light and the dark look; and the overflow item clicked there as a user does.
#include "platform/defaults/FilePreferencesStorage.h"
#include "support/OutsidePrograms.h"
#include "support/ProgramUnderTest.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using tessarine::testing::X11Session;

namespace {

// Items whose every strip view writes text at full strength.
const QStringList kTextWidgets{QStringLiteral("pomodoro"), QStringLiteral("timer"), QStringLiteral("calendar"),
                               QStringLiteral("git"), QStringLiteral("systemmonitor")};

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// One stretch of the strip's band that differs from the wallpaper: an item on its backing.
struct Island {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    QColor backing;
    double bestContrast = 0;
};

// Splits the band into the stretches that are not wallpaper, and finds in each its most common colour
// (what the text stands on) and the pixel that stands out most from it (the text's own colour, which
// antialiased edges only approach).
std::vector<Island> islandsOf(const QImage& band, QRgb wallpaper)
{
    std::vector<Island> islands;
    int start = -1;
    int lastBusy = -100;
    auto finish = [&](int end) {
        Island island{start, end, band.height(), -1, {}, 0};
        std::map<QRgb, int> counts;
        for (int x = island.left; x <= island.right; ++x) {
            for (int y = 0; y < band.height(); ++y) {
                const QRgb pixel = band.pixel(x, y) | 0xff000000u;
                if (!near(pixel, wallpaper, 2)) {
                    ++counts[pixel];
                    island.top = std::min(island.top, y);
                    island.bottom = std::max(island.bottom, y);
                }
            }
        }
        const auto common = std::max_element(counts.begin(), counts.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        island.backing = QColor(common->first);
        for (const auto& [pixel, count] : counts)
            island.bestContrast = std::max(island.bestContrast, contrast(QColor(pixel), island.backing));
        islands.push_back(island);
    };
    for (int x = 0; x < band.width(); ++x) {
        bool busy = false;
        for (int y = 0; y < band.height() && !busy; ++y)
            busy = !near(band.pixel(x, y), wallpaper);
        if (busy) {
            if (start < 0 || x - lastBusy > 3) {
                if (start >= 0)
                    finish(lastBusy);
                start = x;
            }
            lastBusy = x;
        }
    }
    if (start >= 0)
        finish(lastBusy);
    return islands;
}

// The most an item's pixels that pass `kind` stand out from its backing: the contrast of one colour the
// item draws (a warning's orange), as drawn.
double bestContrastOf(const QImage& band, const Island& island, const std::function<bool(const QColor&)>& kind)
{
    double best = 0;
    for (int x = island.left; x <= island.right; ++x) {
        for (int y = island.top; y <= island.bottom; ++y) {
            const QColor pixel(band.pixel(x, y));
            if (kind(pixel))
                best = std::max(best, contrast(pixel, island.backing));
        }
    }
    return best;
}

bool isOrange(const QColor& c)
{
    const int hue = c.hsvHue();
    return hue >= 15 && hue <= 45 && c.hsvSaturationF() > 0.6 && c.valueF() > 0.2;
}

class StripReadabilityTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
        QString error;
        ASSERT_TRUE(session->startCompositor(&error)) << error.toStdString();
        ASSERT_TRUE(pictures.isValid());
    }

    void TearDown() override
    {
        for (QProcess* process : {&program, &portal})
            tessarine::testing::endProgram(*process);
        session->stopCompositor();
    }

    // The desktop's picture as feh sets it: a root pixmap named in _XROOTPMAP_ID, which the compositing
    // manager paints behind every window.
    void setWallpaper(QRgb colour)
    {
        const QString path = pictures.filePath(QString::number(colour, 16) + QStringLiteral(".png"));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(path));
        QProcess feh;
        feh.setProcessEnvironment(session->environment());
        feh.start(QStringLiteral("feh"), {QStringLiteral("--no-fehbg"), QStringLiteral("--bg-fill"), path});
        ASSERT_TRUE(feh.waitForFinished(tessarine::testing::kEventBoundMs))
            << "feh did not finish (scripts/setup installs it)";
        ASSERT_EQ(feh.exitCode(), 0) << feh.readAllStandardError().toStdString();
        // The compositing manager paints the new picture where the screen is exposed; behind a strip
        // that shows nothing changing, that is only once the whole screen is exposed again.
        QProcess refresh;
        refresh.setProcessEnvironment(session->environment());
        refresh.start(QStringLiteral("xrefresh"), {});
        ASSERT_TRUE(refresh.waitForFinished(tessarine::testing::kEventBoundMs))
            << "xrefresh did not finish (scripts/setup installs it)";
    }

    void startProgram(const QString& scheme, const QStringList& widgets = kTextWidgets, QVariantMap values = {})
    {
        QJsonArray ids;
        for (const QString& id : widgets)
            ids.append(id);
        const QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                            {QStringLiteral("name"), QStringLiteral("Work")},
                                            {QStringLiteral("widgetIds"), ids}}};
        values.insert(QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact));
        values.insert(QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work"));
        const QString preferences = home.file(QStringLiteral(".config/vantorel.Tessarine/preferences.json"));
        ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferences).save(values));

        // The desktop's stated colour scheme decides the look.
        portal.start(QStringLiteral(TESSARINE_FAKE_PORTAL), {scheme});
        ASSERT_TRUE(portal.waitForReadyRead(tessarine::testing::kEventBoundMs));
        ASSERT_EQ(portal.readLine().trimmed(), "serving");

        QProcessEnvironment environment = session->environment();
        environment.insert(extraEnvironment);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), {});
        ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
        ASSERT_TRUE(
            X11Session::waitUntil([&] { return (strip = session->clientOfProcess(program.processId())) != XCB_NONE; }));
    }

    QImage grabStrip()
    {
        const std::optional<QRect> frame = session->geometry(strip);
        if (!frame || frame->isEmpty())
            return {};
        return grabScreen(*frame);
    }

    QImage grabScreen(const QRect& area)
    {
        const std::optional<QRect> frame = area;
        auto* c = session->x().connection();
        // A 24-bit screen sends 32 bits a pixel, blue first: what QImage calls RGB32.
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, session->x().root(), int16_t(frame->x()),
                                              int16_t(frame->y()), uint16_t(frame->width()), uint16_t(frame->height()),
                                              ~0u),
                                nullptr),
            &std::free);
        if (!reply || xcb_get_image_data_length(reply.get()) < frame->width() * frame->height() * 4)
            return {};
        return QImage(xcb_get_image_data(reply.get()), frame->width(), frame->height(), frame->width() * 4,
                      QImage::Format_RGB32)
            .copy();
    }

    // Keeps the strip as shown over `wallpaper` under the build folder for a look, and names the file for
    // the failure messages.
    static QString keepShown(const QImage& shown, const QString& what, const QString& scheme, QRgb wallpaper)
    {
        const QString name = QStringLiteral("strip-%1-%2-%3.png").arg(what, scheme, QColor(wallpaper).name().mid(1));
        if (!shown.isNull())
            shown.save(QDir::current().filePath(name));
        return name;
    }

    // Puts up `wallpaper`, waits for `count` items on it (as islandsOver does) and keeps the picture,
    // named in `name`.
    std::vector<Island> islandsShownOn(QRgb wallpaper, const QString& what, const QString& scheme, size_t count,
                                       QString* name)
    {
        setWallpaper(wallpaper);
        QImage shown;
        std::vector<Island> islands = islandsOver(wallpaper, &shown, count);
        *name = keepShown(shown, what, scheme, wallpaper);
        return islands;
    }

    // Waits until `count` items show on the wallpaper (and the same number twice in a row a second
    // apart, when `count` is 0: as many as the strip shows), then reads the screen once more.
    std::vector<Island> islandsOver(QRgb wallpaper, QImage* shown, size_t count = size_t(kTextWidgets.size()))
    {
        std::vector<Island> islands;
        size_t last = 0;
        const bool drawn = X11Session::waitUntil([&] {
            const QImage band = grabStrip();
            if (band.isNull() || !near(band.pixel(0, band.height() / 2), wallpaper, 2))
                return false;
            const size_t now = islandsOf(band, wallpaper).size();
            if (count > 0)
                return now == count;
            const bool settled = now > 0 && now == last;
            last = now;
            if (!settled)
                X11Session::waitUntil([] { return false; }, 1000);
            return settled;
        });
        if (!drawn)
            return islands;
        // The last frame of a repaint may still be on its way.
        X11Session::waitUntil([] { return false; }, 500);
        *shown = grabStrip();
        return islandsOf(*shown, wallpaper);
    }

    // The program's popover on the screen: a window of its own outside the window manager's care, not
    // a tooltip. Its frame, or none.
    std::optional<QRect> shownPopover()
    {
        auto* c = session->x().connection();
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, session->x().root()), nullptr), &std::free);
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
            if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (session->pid(children[i]) != std::optional<uint32_t>(uint32_t(program.processId())))
                continue;
            const QList<xcb_atom_t> types = session->windowTypes(children[i]);
            if (types.contains(session->x().ewmh()->_NET_WM_WINDOW_TYPE_TOOLTIP))
                continue;
            if (const std::optional<QRect> frame = session->geometry(children[i]); frame && frame->height() > 40)
                return frame;
        }
        return std::nullopt;
    }

    tessarine::testing::TempHome home;
    // Set before startProgram: more of the program's environment.
    QProcessEnvironment extraEnvironment;
    X11Session* session = nullptr;
    QTemporaryDir pictures;
    QProcess portal;
    QProcess program;
    xcb_window_t strip = XCB_NONE;
};

TEST_P(StripReadabilityTest, TextReadsOverLightDarkAndMidGreyWallpapers)
{
    const QString scheme = QString::fromLatin1(GetParam());
    startProgram(scheme);
    ASSERT_NE(strip, XCB_NONE);
    for (const QRgb wallpaper : {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(119, 119, 119), qRgb(40, 90, 160)}) {
        SCOPED_TRACE(QColor(wallpaper).name().toStdString());
        QString name;
        const std::vector<Island> islands =
            islandsShownOn(wallpaper, QStringLiteral("readability"), scheme, size_t(kTextWidgets.size()), &name);
        ASSERT_EQ(islands.size(), size_t(kTextWidgets.size()))
            << "the items did not all show; see " << name.toStdString();
        for (const Island& island : islands) {
            EXPECT_GE(island.bestContrast, 4.5)
                << "the item at x " << island.left << " to " << island.right << " reads at " << island.bestContrast
                << ":1 on " << island.backing.name().toStdString() << "; see " << name.toStdString();
        }
    }
}

// Every widget with an item of its own, more than a strip at twice the size holds: the overflow item
// shows.
QStringList everyWidgetOfTheShortStrip()
{
    return {QStringLiteral("pomodoro"),   QStringLiteral("timer"),         QStringLiteral("calendar"),
            QStringLiteral("git"),        QStringLiteral("systemmonitor"), QStringLiteral("weather"),
            QStringLiteral("clipboard"),  QStringLiteral("quicknote"),     QStringLiteral("todos"),
            QStringLiteral("habits"),     QStringLiteral("mood"),          QStringLiteral("emoji"),
            QStringLiteral("websearch"),  QStringLiteral("quicktext"),     QStringLiteral("drives"),
            QStringLiteral("quickfiles"), QStringLiteral("quicksettings"), QStringLiteral("voicememo"),
            QStringLiteral("stocks"),     QStringLiteral("maps"),          QStringLiteral("mirror"),
            QStringLiteral("dropzone"),   QStringLiteral("sharezone"),     QStringLiteral("quickactions"),
            QStringLiteral("slack"),      QStringLiteral("jira"),          QStringLiteral("googleworkspace"),
            QStringLiteral("facetime"),   QStringLiteral("applauncher"),   QStringLiteral("music"),
            QStringLiteral("video")};
}

// Every widget at twice the size on a strip too short for them: the overflow item, the only way to the
// widgets that do not fit, stands on the backing the items stand on, as big as an item cut down to its
// symbol, its symbol reading at 3:1 or more over black, white and mid-grey wallpapers; a click anywhere on
// it opens its popover at it. An item cut down to its symbol opens its popover at it too.
TEST_P(StripReadabilityTest, OverflowItemReadsAndTakesAClickAnywhereOnIt)
{
    const QString scheme = QString::fromLatin1(GetParam());
    const QStringList widgets = everyWidgetOfTheShortStrip();
    // An event going on now, with a long title: the calendar's view grows long.
    QFile events(home.file(QStringLiteral(".local/share/evolution/calendar/system/calendar.ics")));
    ASSERT_TRUE(events.open(QIODevice::WriteOnly));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString stamp = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
    events.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                                "UID:long-title@test\r\nDTSTAMP:%1\r\nDTSTART:%2\r\nDTEND:%3\r\n"
                                "SUMMARY:Quarterly planning review with the whole product and design group\r\n"
                                "END:VEVENT\r\nEND:VCALENDAR\r\n")
                     .arg(now.toString(stamp), now.addSecs(-600).toString(stamp), now.addSecs(3000).toString(stamp))
                     .toUtf8());
    events.close();
    constexpr double kScale = 2;
    startProgram(scheme, widgets,
                 {{QStringLiteral("tessarine.menuBarScale"), kScale},
                  {QStringLiteral("music.autohide"), false},
                  {QStringLiteral("video.autohide"), false}});
    ASSERT_NE(strip, XCB_NONE);
    const int itemSide = int(std::lround(26 * kScale));
    for (const QRgb wallpaper : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(119, 119, 119)}) {
        SCOPED_TRACE(QColor(wallpaper).name().toStdString());
        QString name;
        const std::vector<Island> islands = islandsShownOn(wallpaper, QStringLiteral("overflow"), scheme, 0, &name);
        ASSERT_GE(islands.size(), size_t(3)) << "see " << name.toStdString();
        ASSERT_LT(islands.size(), size_t(widgets.size())) << "everything fit; see " << name.toStdString();
        // The overflow item ends the row.
        const Island& more = islands.back();
        const Island& item = islands.front();
        EXPECT_GE(more.right - more.left + 1, itemSide - 1) << "see " << name.toStdString();
        EXPECT_GE(more.bottom - more.top + 1, itemSide - 1) << "see " << name.toStdString();
        EXPECT_TRUE(near(more.backing.rgb(), item.backing.rgb(), 3))
            << "the overflow item stands on " << more.backing.name().toStdString() << ", the items on "
            << item.backing.name().toStdString() << "; see " << name.toStdString();
        EXPECT_GE(more.bestContrast, 3.0) << "its symbol reads at " << more.bestContrast << ":1 on "
                                          << more.backing.name().toStdString() << "; see " << name.toStdString();

        // A click at its middle and near each corner opens its popover at it; Escape closes it.
        const std::optional<QRect> frame = session->geometry(strip);
        ASSERT_TRUE(frame);
        const QList<QPoint> spots{{(more.left + more.right) / 2, (more.top + more.bottom) / 2},
                                  {more.left + 3, more.top + 3},
                                  {more.right - 3, more.bottom - 3}};
        for (const QPoint& spot : spots) {
            const QPoint at = frame->topLeft() + spot;
            SCOPED_TRACE(QStringLiteral("click at %1,%2").arg(at.x()).arg(at.y()).toStdString());
            ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                          QStringLiteral("click"), QStringLiteral("1")}));
            std::optional<QRect> popover;
            EXPECT_TRUE(X11Session::waitUntil([&] { return bool(popover = shownPopover()); })) << "no popover opened";
            if (popover) {
                const int middle = frame->x() + (more.left + more.right) / 2;
                EXPECT_TRUE(popover->left() <= middle && middle <= popover->right())
                    << "the popover at " << popover->left() << " to " << popover->right()
                    << " opened away from its item at " << middle;
            }
            ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            ASSERT_TRUE(X11Session::waitUntil([&] { return !shownPopover(); })) << "it did not close";
        }
        // The calendar, third on the strip, is cut down to its symbol here while its view keeps its whole
        // length: its popover opens at the symbol all the same.
        if (wallpaper == qRgb(0, 0, 0)) {
            const Island& calendar = islands.at(2);
            const QPoint at =
                frame->topLeft() + QPoint((calendar.left + calendar.right) / 2, (calendar.top + calendar.bottom) / 2);
            ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                          QStringLiteral("click"), QStringLiteral("1")}));
            std::optional<QRect> popover;
            EXPECT_TRUE(X11Session::waitUntil([&] { return bool(popover = shownPopover()); }))
                << "the calendar opened no popover";
            if (popover) {
                EXPECT_TRUE(popover->left() <= at.x() && at.x() <= popover->right())
                    << "the calendar's popover at " << popover->left() << " to " << popover->right()
                    << " opened away from its item at " << at.x();
            }
            ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            ASSERT_TRUE(X11Session::waitUntil([&] { return !shownPopover(); })) << "it did not close";
        }
        // Away from the strip, so the next wallpaper's reading sees no item hovered.
        ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(frame->center().x()),
                                      QString::number(frame->bottom() + 300)}));
    }
}

// What the items draw in a colour of their own, measured as drawn on their backing: an empty clipboard's
// dimmed symbol at 3:1 or more, a repository's warning ("Not found") in orange at 4.5:1 or more, over
// light, dark and mid-grey wallpapers.
TEST_P(StripReadabilityTest, DimmedSymbolsAndWarningColoursReadOnTheirBacking)
{
    const QString scheme = QString::fromLatin1(GetParam());
    startProgram(scheme, {QStringLiteral("clipboard"), QStringLiteral("git")},
                 {{QStringLiteral("git.selectedRepoPath"), home.file(QStringLiteral("gone/project"))}});
    ASSERT_NE(strip, XCB_NONE);
    for (const QRgb wallpaper : {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(119, 119, 119)}) {
        SCOPED_TRACE(QColor(wallpaper).name().toStdString());
        setWallpaper(wallpaper);
        QImage shown;
        std::vector<Island> islands;
        // The warning comes once git has looked for the repository.
        X11Session::waitUntil([&] {
            islands = islandsOver(wallpaper, &shown, 0);
            return islands.size() == 2 && bestContrastOf(shown, islands[1], isOrange) > 0;
        });
        if (shown.isNull())
            shown = grabStrip();
        const QString name = keepShown(shown, QStringLiteral("colours"), scheme, wallpaper);
        ASSERT_EQ(islands.size(), size_t(2)) << "see " << name.toStdString();
        EXPECT_GE(islands[0].bestContrast, 3.0)
            << "the empty clipboard's symbol reads at " << islands[0].bestContrast << ":1 on "
            << islands[0].backing.name().toStdString() << "; see " << name.toStdString();
        const double orange = bestContrastOf(shown, islands[1], isOrange);
        EXPECT_GE(orange, 4.5) << "the git item's warning reads at " << orange << ":1 on "
                               << islands[1].backing.name().toStdString() << "; see " << name.toStdString();
    }
}

// Text that stands for something not there yet, dimmer than the label: a ticker whose quote could not
// be fetched ("AAPL —", and "AAPL …" while it is fetched) reads at 4.5:1 on its backing, as any text does.
TEST_P(StripReadabilityTest, PlaceholdersReadOnTheirBacking)
{
    const QString scheme = QString::fromLatin1(GetParam());
    // No quote service answers: a port nothing listens on refuses at once.
    for (const char* service : {"TESSARINE_STOOQ_URL", "TESSARINE_CHART_URL", "TESSARINE_COINGECKO_URL"})
        extraEnvironment.insert(QString::fromLatin1(service), QStringLiteral("http://127.0.0.1:9"));
    startProgram(scheme, {QStringLiteral("stocks")},
                 {{QStringLiteral("tessarine_stocks_tickers"), QStringList{QStringLiteral("AAPL")}}});
    ASSERT_NE(strip, XCB_NONE);
    for (const QRgb wallpaper : {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(119, 119, 119)}) {
        SCOPED_TRACE(QColor(wallpaper).name().toStdString());
        QString name;
        const std::vector<Island> islands = islandsShownOn(wallpaper, QStringLiteral("placeholder"), scheme, 1, &name);
        ASSERT_EQ(islands.size(), size_t(1)) << "see " << name.toStdString();
        EXPECT_GE(islands[0].bestContrast, 4.5)
            << "the ticker with no quote reads at " << islands[0].bestContrast << ":1 on "
            << islands[0].backing.name().toStdString() << "; see " << name.toStdString();
    }
}

// The overflow item takes the first click of a fresh start, made as soon as the item shows, while the
// widgets' modules still load and the strip refreshes its items one change after another; the shelf
// stays open through those refreshes and through the desktop changing its look, which makes every
// item anew. Every one of them used to close the shelf the click had just opened. The items on the
// shelf read there in either look (a shelf kept dark in the light look showed their words white on
// their light backing).
TEST_P(StripReadabilityTest, TheOverflowShelfTakesTheFirstClickAndStaysOpenWhileTheStripRefreshes)
{
    const QString scheme = QString::fromLatin1(GetParam());
    const QStringList widgets = everyWidgetOfTheShortStrip();
    const QRgb wallpaper = qRgb(119, 119, 119);
    setWallpaper(wallpaper);
    constexpr double kScale = 2;
    startProgram(scheme, widgets,
                 {{QStringLiteral("tessarine.menuBarScale"), kScale},
                  {QStringLiteral("music.autohide"), false},
                  {QStringLiteral("video.autohide"), false}});
    ASSERT_NE(strip, XCB_NONE);
    const int itemSide = int(std::lround(26 * kScale));

    // The first picture of the strip with an item as big as the overflow item at the end of a row that
    // does not hold every widget: it is clicked at once, as a user clicks what they see.
    std::optional<QRect> frame;
    Island more;
    ASSERT_TRUE(X11Session::waitUntil([&] {
        const QImage band = grabStrip();
        if (band.isNull() || !near(band.pixel(0, band.height() / 2), wallpaper, 2))
            return false;
        const std::vector<Island> islands = islandsOf(band, wallpaper);
        if (islands.size() < 3 || islands.size() >= size_t(widgets.size()))
            return false;
        more = islands.back();
        frame = session->geometry(strip);
        return frame && std::abs(more.right - more.left + 1 - itemSide) <= 2;
    })) << "the overflow item did not show";
    const QPoint at = frame->topLeft() + QPoint((more.left + more.right) / 2, (more.top + more.bottom) / 2);
    ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return bool(shownPopover()); })) << "the first click opened nothing";

    // It stays while the strip settles: the items show, as many twice in a row a second apart.
    QImage settled;
    ASSERT_FALSE(islandsOver(wallpaper, &settled, 0).empty());
    settled.save(QDir::current().filePath(QStringLiteral("strip-overflow-first-click-%1.png").arg(scheme)));
    EXPECT_TRUE(shownPopover()) << "the shelf closed while the strip settled";

    // The items on the shelf read there: in each, its words (grey; a symbol may be in colour) stand out
    // from the item's backing at 4.5:1 or more. Its rows are the stretches of lines that hold more than
    // the shelf's own colour, its items the stretches along a row.
    const std::optional<QRect> shelfFrame = shownPopover();
    ASSERT_TRUE(shelfFrame);
    const QImage shelf = grabScreen(shelfFrame->adjusted(12, 12, -12, -12));
    ASSERT_FALSE(shelf.isNull());
    const QString shelfName = QStringLiteral("strip-overflow-shelf-%1.png").arg(scheme);
    shelf.save(QDir::current().filePath(shelfName));
    std::map<QRgb, int> counts;
    for (int y = 0; y < shelf.height(); ++y)
        for (int x = 0; x < shelf.width(); ++x)
            ++counts[shelf.pixel(x, y) | 0xff000000u];
    const QRgb behind = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    const auto grey = [](const QColor& c) {
        return std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12
               && std::abs(c.red() - c.blue()) < 12;
    };
    int items = 0;
    int rowStart = -1;
    for (int y = 0; y <= shelf.height(); ++y) {
        bool busy = false;
        for (int x = 0; y < shelf.height() && x < shelf.width() && !busy; ++x)
            busy = !near(shelf.pixel(x, y), behind);
        if (busy && rowStart < 0)
            rowStart = y;
        if (busy || rowStart < 0)
            continue;
        const QImage row = shelf.copy(0, rowStart, shelf.width(), y - rowStart);
        rowStart = -1;
        for (const Island& item : islandsOf(row, behind)) {
            const int height = item.bottom - item.top + 1;
            if (item.right - item.left < 2 * height)
                continue;
            // Inside its rounded ends and away from its top and bottom, where its edge melts into the
            // shelf's own colour: there only its words and symbols stand on its backing.
            Island inner = item;
            inner.left += height / 2;
            inner.right -= height / 2;
            inner.top += height / 3;
            inner.bottom -= height / 3;
            ++items;
            const double reads = bestContrastOf(row, inner, grey);
            EXPECT_GE(reads, 4.5) << "an item on the shelf at x " << item.left << " reads at " << reads
                                  << ":1 on its backing " << item.backing.name().toStdString() << " ("
                                  << shelfName.toStdString() << ")";
        }
    }
    EXPECT_GE(items, 3) << "the shelf's items were read (" << shelfName.toStdString() << ")";

    // The desktop turns to the other look: the strip makes its items anew, and the shelf stays.
    const QColor before = islandsOf(grabStrip(), wallpaper).back().backing;
    const QByteArray other = scheme == QLatin1String("dark") ? "light\n" : "dark\n";
    ASSERT_EQ(portal.write(other), other.size());
    ASSERT_TRUE(X11Session::waitUntil([&] {
        const QImage band = grabStrip();
        if (band.isNull())
            return false;
        const std::vector<Island> islands = islandsOf(band, wallpaper);
        return !islands.empty() && !near(islands.back().backing.rgb(), before.rgb(), 8);
    })) << "the strip did not take the other look";
    EXPECT_TRUE(shownPopover()) << "the shelf closed when the strip took the other look";

    // The shelf still answers the keys: Escape closes it.
    ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !shownPopover(); })) << "it did not close";
}

// A click on an item before the desktop's look changes (the colour-scheme portal answers late at start,
// or the user turns the desktop dark): the item's popover stays open at the item, and every item is
// drawn again in the new look, its text reading on its backing.
TEST_P(StripReadabilityTest, AnItemsPopoverStaysOpenWhenTheDesktopsLookChanges)
{
    const QString scheme = QString::fromLatin1(GetParam());
    const QRgb wallpaper = qRgb(119, 119, 119);
    setWallpaper(wallpaper);
    startProgram(scheme);
    ASSERT_NE(strip, XCB_NONE);
    QImage shown;
    std::vector<Island> islands = islandsOver(wallpaper, &shown);
    ASSERT_EQ(islands.size(), size_t(kTextWidgets.size())) << "the items did not all show";
    const std::optional<QRect> frame = session->geometry(strip);
    ASSERT_TRUE(frame);
    const Island calendar = islands[size_t(kTextWidgets.indexOf(QStringLiteral("calendar")))];
    const QPoint at =
        frame->topLeft() + QPoint((calendar.left + calendar.right) / 2, (calendar.top + calendar.bottom) / 2);
    ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")}));
    std::optional<QRect> popover;
    ASSERT_TRUE(X11Session::waitUntil([&] { return bool(popover = shownPopover()); })) << "the click opened nothing";

    const QByteArray other = scheme == QLatin1String("dark") ? "light\n" : "dark\n";
    ASSERT_EQ(portal.write(other), other.size());
    const QColor before = calendar.backing;
    ASSERT_TRUE(X11Session::waitUntil([&] {
        const QImage band = grabStrip();
        if (band.isNull())
            return false;
        const std::vector<Island> now = islandsOf(band, wallpaper);
        return now.size() == islands.size() && !near(now.front().backing.rgb(), before.rgb(), 8);
    })) << "the strip did not take the other look";
    islands = islandsOver(wallpaper, &shown);
    const QString name = QStringLiteral("strip-look-changed-with-popover-from-%1.png").arg(scheme);
    shown.save(QDir::current().filePath(name));
    const std::optional<QRect> still = shownPopover();
    ASSERT_TRUE(still) << "the popover closed when the strip took the other look";
    EXPECT_EQ(*still, *popover);
    EXPECT_TRUE(still->left() <= at.x() && at.x() <= still->right()) << "the popover is no longer at its item";
    ASSERT_EQ(islands.size(), size_t(kTextWidgets.size()));
    for (const Island& island : islands) {
        EXPECT_GE(island.bestContrast, 4.5)
            << "the item at x " << island.left << " to " << island.right << " reads at " << island.bestContrast
            << ":1 on " << island.backing.name().toStdString() << "; see " << name.toStdString();
    }
    ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !shownPopover(); })) << "it did not close";
}

INSTANTIATE_TEST_SUITE_P(Looks, StripReadabilityTest, ::testing::Values("light", "dark"));

} // namespace
