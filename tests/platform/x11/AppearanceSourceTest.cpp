#include "platform/x11/AppearanceSource.h"
#include "support/FakeSessionServices.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using tessarine::platform::Appearance;
using tessarine::platform::AppearanceSource;

namespace {

QPalette paletteWithWindow(const QColor& color)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, color);
    return palette;
}

// The portal answers on a thread of its own: the source's blocking call would otherwise wait on the
// very thread that has to answer it.
using PortalThread = tessarine::testing::ServiceThread<tessarine::testing::FakePortal>;

class AppearanceSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isConnected()) << "needs a session bus"; }
    void TearDown() override { QGuiApplication::setPalette(original); }

    // A distinct name per test, so no test sees another's portal.
    QString service = QStringLiteral("org.tessarine.test.Portal%1")
                          .arg(::testing::UnitTest::GetInstance()->current_test_info()->line());
    QPalette original = QGuiApplication::palette();
    QDBusConnection bus = QDBusConnection::sessionBus();
};

TEST_F(AppearanceSourceTest, PortalPreferenceWinsOverThePalette)
{
    QGuiApplication::setPalette(paletteWithWindow(Qt::white));
    PortalThread portal(service);
    struct Case {
        uint scheme;
        bool readOne;
        Appearance expected;
    } cases[] = {
        {1, true, Appearance::Dark},
        {2, true, Appearance::Light},
        {0, true, Appearance::Light}, // no preference: the light palette decides
        {1, false, Appearance::Dark}, // a portal that has only the older Read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " ReadOne " << c.readOne);
        portal->scheme = c.scheme;
        portal->knowsReadOne = c.readOne;
        AppearanceSource source(bus, service);
        EXPECT_EQ(source.portalColorScheme(), c.scheme);
        EXPECT_EQ(source.appearance(), c.expected);
    }
}

TEST_F(AppearanceSourceTest, PortalChangesArriveAsSignals)
{
    PortalThread portal(service);
    portal->scheme = 2;
    AppearanceSource source(bus, service);
    ASSERT_EQ(source.appearance(), Appearance::Light);
    QSignalSpy changed(&source, &AppearanceSource::appearanceChanged);

    portal->change(1);
    ASSERT_TRUE(changed.wait(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(source.appearance(), Appearance::Dark);

    // Another key of the same namespace says nothing about the colour scheme.
    portal->change(2, QStringLiteral("accent-color"));
    EXPECT_FALSE(changed.wait(300));
    EXPECT_EQ(source.appearance(), Appearance::Dark);
    EXPECT_EQ(changed.count(), 1);
}

// The program's start asks on a thread: nothing is waited for, the palette decides until the answer,
// work waiting for the answer runs once it arrives, and later changes are heard as before.
TEST_F(AppearanceSourceTest, AskedAheadTheAnswerArrivesWithoutWaiting)
{
    QGuiApplication::setPalette(paletteWithWindow(Qt::white));
    PortalThread portal(service);
    portal->scheme = 1;
    for (const QString& asked : {service, QStringLiteral("org.tessarine.test.NobodyHere")}) {
        SCOPED_TRACE(asked.toStdString());
        const bool answered = asked == service;
        std::unique_ptr<AppearanceSource> source(AppearanceSource::askingAhead(asked));
        int ran = 0;
        if (!source->isSettled()) {
            EXPECT_EQ(source->appearance(), Appearance::Light);
            EXPECT_EQ(source->portalColorScheme(), std::nullopt);
        }
        source->whenSettled(source.get(), [&] { ++ran; });
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return source->isSettled(); }));
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(source->portalColorScheme(), answered ? std::optional<uint>(1) : std::nullopt);
        EXPECT_EQ(source->appearance(), answered ? Appearance::Dark : Appearance::Light);
        source->whenSettled(source.get(), [&] { ++ran; });
        EXPECT_EQ(ran, 2) << "once settled, work runs at once";
        if (!answered)
            continue;
        QSignalSpy changed(source.get(), &AppearanceSource::appearanceChanged);
        portal->change(2);
        ASSERT_TRUE(changed.wait(tessarine::testing::kEventBoundMs));
        EXPECT_EQ(source->appearance(), Appearance::Light);
    }
}

// The portal's answer at the last start stands in while this start asks, so the strip need not wait;
// the answer then wins and is kept for the next start. A kept answer that cannot be read is none.
TEST_F(AppearanceSourceTest, TheLastStartsAnswerStandsInUntilThePortalAnswers)
{
    QGuiApplication::setPalette(paletteWithWindow(Qt::white));
    PortalThread portal(service);
    portal->scheme = 2;
    const QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("cache/appearance"));
    const auto keep = [&](const QByteArray& content) {
        QDir().mkpath(QFileInfo(kept).path());
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    const auto keptIs = [&](std::optional<uint> scheme) {
        return tessarine::testing::waitUntil(
            [&] { return AppearanceSource::rememberedScheme(kept) == std::optional<std::optional<uint>>(scheme); });
    };

    // Dark kept, light answered: dark at once, then light, and light kept.
    keep("1");
    {
        std::unique_ptr<AppearanceSource> source(AppearanceSource::askingAhead(service, kept));
        EXPECT_TRUE(source->isSettled());
        EXPECT_EQ(source->appearance(), Appearance::Dark);
        QSignalSpy changed(source.get(), &AppearanceSource::appearanceChanged);
        ASSERT_TRUE(changed.wait(tessarine::testing::kEventBoundMs));
        EXPECT_EQ(source->appearance(), Appearance::Light);
        EXPECT_TRUE(keptIs(2u));
        // A later change is kept as well.
        portal->change(1);
        ASSERT_TRUE(changed.wait(tessarine::testing::kEventBoundMs));
        EXPECT_TRUE(keptIs(1u));
    }

    // Nothing usable kept: the source waits for the answer as before, and keeps it.
    for (const QByteArray& content : {QByteArray("banana"), QByteArray("7"), QByteArray()}) {
        SCOPED_TRACE(content.toStdString());
        keep(content);
        std::unique_ptr<AppearanceSource> source(AppearanceSource::askingAhead(service, kept));
        EXPECT_FALSE(source->isSettled());
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return source->isSettled(); }));
        EXPECT_TRUE(keptIs(1u));
    }

    // No preference kept and no portal now: settled at once, the palette decides, and "none" stays.
    keep("none");
    std::unique_ptr<AppearanceSource> source(
        AppearanceSource::askingAhead(QStringLiteral("org.tessarine.test.NobodyHere"), kept));
    EXPECT_TRUE(source->isSettled());
    EXPECT_EQ(source->portalColorScheme(), std::nullopt);
    EXPECT_EQ(source->appearance(), Appearance::Light);
    QTest::qWait(200);
    EXPECT_TRUE(keptIs(std::nullopt));
}

TEST_F(AppearanceSourceTest, WithoutAPortalThePaletteDecides)
{
    QGuiApplication::setPalette(paletteWithWindow(QColor(245, 245, 245)));
    AppearanceSource source(bus, QStringLiteral("org.tessarine.test.NobodyHere"));
    EXPECT_EQ(source.portalColorScheme(), std::nullopt);
    EXPECT_EQ(source.appearance(), Appearance::Light);

    QSignalSpy changed(&source, &AppearanceSource::appearanceChanged);
    QGuiApplication::setPalette(paletteWithWindow(QColor(40, 40, 44)));
    EXPECT_EQ(source.appearance(), Appearance::Dark);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
