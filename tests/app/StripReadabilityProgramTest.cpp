// The strip's text read back from the screen of a desktop with a compositing manager, over light, dark
// and mid-grey wallpapers set the way window-manager desktops set them (feh's root pixmap), in the
// light and the dark look.
#include "platform/defaults/FilePreferencesStorage.h"
#include "support/TempHome.h"
#include "support/X11Session.h"

#include <QColor>
#include <QDir>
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
#include <map>
#include <memory>

using tessarine::testing::X11Session;

namespace {

constexpr int kTimeoutMs = 20000;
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
        Island island{start, end, {}, 0};
        std::map<QRgb, int> counts;
        for (int x = island.left; x <= island.right; ++x) {
            for (int y = 0; y < band.height(); ++y) {
                const QRgb pixel = band.pixel(x, y) | 0xff000000u;
                if (!near(pixel, wallpaper, 2))
                    ++counts[pixel];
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
        for (QProcess* process : {&program, &portal}) {
            if (process->state() != QProcess::NotRunning) {
                process->closeWriteChannel();
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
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
        ASSERT_TRUE(feh.waitForFinished(kTimeoutMs)) << "feh did not finish (scripts/setup installs it)";
        ASSERT_EQ(feh.exitCode(), 0) << feh.readAllStandardError().toStdString();
    }

    void startProgram(const QString& scheme)
    {
        QJsonArray ids;
        for (const QString& id : kTextWidgets)
            ids.append(id);
        const QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                            {QStringLiteral("name"), QStringLiteral("Work")},
                                            {QStringLiteral("widgetIds"), ids}}};
        const QVariantMap values{
            {QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact)},
            {QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work")},
        };
        const QString preferences = home.file(QStringLiteral(".config/vantorel.Tessarine/preferences.json"));
        ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferences).save(values));

        // The desktop's stated colour scheme decides the look.
        portal.start(QStringLiteral(TESSARINE_FAKE_PORTAL), {scheme});
        ASSERT_TRUE(portal.waitForReadyRead(kTimeoutMs));
        ASSERT_EQ(portal.readLine().trimmed(), "serving");

        program.setProcessEnvironment(session->environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(TESSARINE_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(kTimeoutMs));
        ASSERT_TRUE(X11Session::waitUntil(
            [&] { return (strip = session->clientOfProcess(program.processId())) != XCB_NONE; }, kTimeoutMs));
    }

    QImage grabStrip()
    {
        const std::optional<QRect> frame = session->geometry(strip);
        if (!frame || frame->isEmpty())
            return {};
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

    // Waits until every item shows on the wallpaper, then reads the screen once more.
    std::vector<Island> islandsOver(QRgb wallpaper, QImage* shown)
    {
        std::vector<Island> islands;
        const bool drawn = X11Session::waitUntil(
            [&] {
                const QImage band = grabStrip();
                if (band.isNull() || !near(band.pixel(0, band.height() / 2), wallpaper, 2))
                    return false;
                return islandsOf(band, wallpaper).size() == size_t(kTextWidgets.size());
            },
            kTimeoutMs);
        if (!drawn)
            return islands;
        // The last frame of a repaint may still be on its way.
        X11Session::waitUntil([] { return false; }, 500);
        *shown = grabStrip();
        return islandsOf(*shown, wallpaper);
    }

    tessarine::testing::TempHome home;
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
        setWallpaper(wallpaper);
        QImage shown;
        const std::vector<Island> islands = islandsOver(wallpaper, &shown);
        const QString name = QStringLiteral("strip-readability-%1-%2.png").arg(scheme, QColor(wallpaper).name().mid(1));
        if (!shown.isNull())
            shown.save(QDir::current().filePath(name));
        ASSERT_EQ(islands.size(), size_t(kTextWidgets.size()))
            << "the items did not all show; see " << name.toStdString();
        for (const Island& island : islands) {
            EXPECT_GE(island.bestContrast, 4.5)
                << "the item at x " << island.left << " to " << island.right << " reads at " << island.bestContrast
                << ":1 on " << island.backing.name().toStdString() << "; see " << name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, StripReadabilityTest, ::testing::Values("light", "dark"));

} // namespace
