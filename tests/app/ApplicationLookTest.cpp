#include "app/ApplicationLook.h"

#include "platform/x11/AppearanceSource.h"
#include "support/OutsidePrograms.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPalette>
#include <QProcess>

#include <gtest/gtest.h>

using tessarine::app::ApplicationLook;
using tessarine::platform::AppearanceSource;
using tessarine::testing::PrivateBus;
using tessarine::testing::waitUntil;

namespace {

// The desktop portal as its own process on a private bus; a line on its input changes the scheme.
class PortalProcess {
public:
    explicit PortalProcess(const QString& scheme)
    {
        m_process.start(QStringLiteral(TESSARINE_FAKE_PORTAL), {scheme});
        m_serving = m_process.waitForReadyRead(tessarine::testing::kEventBoundMs)
                    && m_process.readLine().trimmed() == "serving";
    }
    ~PortalProcess()
    {
        m_process.closeWriteChannel();
        tessarine::testing::endProgram(m_process);
    }
    bool serving() const { return m_serving; }
    void announce(const QByteArray& scheme) { m_process.write(scheme + '\n'); }

private:
    QProcess m_process;
    bool m_serving = false;
};

bool looksDark()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

TEST(ApplicationLook, FollowsTheDesktopsStatedSchemeAndGivesBackThePaletteItStartedWith)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    const QPalette original = QApplication::palette();
    PortalProcess portal(QStringLiteral("dark"));
    ASSERT_TRUE(portal.serving());

    {
        AppearanceSource appearance(bus.connection());
        ApplicationLook look(appearance);
        EXPECT_TRUE(look.darkApplied());
        EXPECT_TRUE(looksDark());

        // A switch to light, then back, then to no preference at all.
        portal.announce("light");
        EXPECT_TRUE(waitUntil([&] { return !look.darkApplied(); }));
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));

        portal.announce("dark");
        EXPECT_TRUE(waitUntil([&] { return look.darkApplied(); }));
        EXPECT_TRUE(looksDark());

        portal.announce("none");
        EXPECT_TRUE(waitUntil([&] { return !look.darkApplied(); }));
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));
        // With no stated scheme the source judges by the palette, which is the program's own again.
        EXPECT_EQ(appearance.appearance(), AppearanceSource::fromWindowColor(original.color(QPalette::Window)));
    }
    QApplication::setPalette(original);
}

} // namespace
