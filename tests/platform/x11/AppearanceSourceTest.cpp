#include "platform/x11/AppearanceSource.h"
#include "support/FakeSessionServices.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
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
        {0, true, Appearance::Light},  // no preference: the light palette decides
        {1, false, Appearance::Dark},  // a portal that has only the older Read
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
    ASSERT_TRUE(changed.wait(3000));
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return source->isSettled(); }, 3000));
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(source->portalColorScheme(), answered ? std::optional<uint>(1) : std::nullopt);
        EXPECT_EQ(source->appearance(), answered ? Appearance::Dark : Appearance::Light);
        source->whenSettled(source.get(), [&] { ++ran; });
        EXPECT_EQ(ran, 2) << "once settled, work runs at once";
        if (!answered)
            continue;
        QSignalSpy changed(source.get(), &AppearanceSource::appearanceChanged);
        portal->change(2);
        ASSERT_TRUE(changed.wait(3000));
        EXPECT_EQ(source->appearance(), Appearance::Light);
    }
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

