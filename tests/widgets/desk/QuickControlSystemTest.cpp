// The quick controls against real services: fake desktop services on a private session bus, a real
// PulseAudio server with a null source, and real windows under Xvfb and openbox.
#include "widgets/desk/QuickControlActions.h"
#include "widgets/desk/QuickControlBackends.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/X11WindowSystem.h"
#include "support/FakeSessionServices.h"
#include "support/OutsidePrograms.h"
#include "support/PrivateBus.h"
#include "support/PulseAudioServer.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

using namespace tessarine;
using namespace tessarine::widgets::desk;

namespace {

QString serviceName(const char* kind)
{
    return QStringLiteral("org.tessarine.test.%1%2")
        .arg(QLatin1String(kind))
        .arg(::testing::UnitTest::GetInstance()->current_test_info()->line());
}

// Records commands and answers `gsettings get` with a scripted value.
struct CommandLog {
    QList<QStringList> commands;
    QByteArray gsettingsAnswer;
    CommandRunner runner()
    {
        return [this](const platform::ProcessRequest& request) {
            commands.append(QStringList{request.program} + request.arguments);
            platform::ProcessResult result;
            result.started = !gsettingsAnswer.isEmpty();
            result.exitCode = 0;
            result.standardOutput = gsettingsAnswer;
            return result;
        };
    }
};

TEST(QuickControlServicesTest, AppearanceReadsThePortalThenGnomeAndSwitchesPerDesktop)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    const QString service = serviceName("Portal");
    tessarine::testing::ServiceThread<tessarine::testing::FakePortal> portal(service);
    platform::AppearanceSource source(bus, service);

    CommandLog log;
    DesktopAppearanceBackend gnome(source, log.runner(), QStringLiteral("ubuntu:GNOME"));
    portal->scheme = 1;
    source.refresh();
    EXPECT_TRUE(gnome.isDark(gnome.hints()));
    EXPECT_TRUE(log.commands.isEmpty()); // the portal answered
    gnome.toggle(gnome.hints(), QString());
    ASSERT_EQ(log.commands.size(), 1);
    EXPECT_EQ(log.commands.last(), (QStringList{QStringLiteral("gsettings"), QStringLiteral("set"),
                                                QStringLiteral("org.gnome.desktop.interface"),
                                                QStringLiteral("color-scheme"), QStringLiteral("default")}));

    // No preference from the portal: GNOME's own setting decides.
    portal->scheme = 0;
    source.refresh();
    log.gsettingsAnswer = "'prefer-dark'\n";
    EXPECT_TRUE(gnome.isDark(gnome.hints()));
    log.gsettingsAnswer = "'default'\n";
    EXPECT_EQ(gnome.isDark(gnome.hints()),
              platform::AppearanceSource::fromWindowColor(QGuiApplication::palette().color(QPalette::Window))
                  == platform::Appearance::Dark);

    EXPECT_EQ(DesktopAppearanceBackend::switchCommand(QStringLiteral("KDE"), true),
              (QStringList{QStringLiteral("plasma-apply-colorscheme"), QStringLiteral("BreezeDark")}));
    EXPECT_EQ(DesktopAppearanceBackend::switchCommand(QStringLiteral("XFCE"), false)->last(),
              QStringLiteral("Adwaita"));
    EXPECT_EQ(DesktopAppearanceBackend::switchCommand(QStringLiteral("openbox"), true), std::nullopt);
    EXPECT_EQ(DesktopAppearanceBackend::switchCommand(QString(), true), std::nullopt);
}

TEST(QuickControlServicesTest, PreventSleepHoldsTheScreenSaverCookieUntilReleased)
{
    const QString service = serviceName("ScreenSaver");
    tessarine::testing::ServiceThread<tessarine::testing::FakeScreenSaver> screenSaver(service);
    DBusSleepInhibitor inhibitor(QDBusConnection::sessionBus(), QDBusConnection(QStringLiteral("no system bus")),
                                 service);
    const quint32 cookie = inhibitor.inhibit();
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(screenSaver->held(), QSet<uint>{cookie});
    inhibitor.release(cookie);
    EXPECT_TRUE(screenSaver->held().isEmpty());

    // Without a screen saver, login1's idle lock is held until released.
    const QString login1 = serviceName("Login1");
    tessarine::testing::ServiceThread<tessarine::testing::FakeLogin1> manager(login1);
    DBusSleepInhibitor fallback(QDBusConnection::sessionBus(), QDBusConnection::sessionBus(), serviceName("Absent"),
                                login1);
    const quint32 lock = fallback.inhibit();
    EXPECT_NE(lock, 0u);
    EXPECT_EQ(manager->lastRequest(), (QStringList{QStringLiteral("idle"), QStringLiteral("Tessarine"),
                                                   QStringLiteral("Tessarine Controls"), QStringLiteral("block")}));
    EXPECT_TRUE(manager->lockHeld());
    fallback.release(lock);
    // The bus lets go of its own copies of the descriptor a moment after the call.
    EXPECT_TRUE(tessarine::testing::X11Session::waitUntil([&] { return !manager->lockHeld(); }));

    // Nobody answering gives no inhibition, quickly.
    DBusSleepInhibitor nobody(QDBusConnection::sessionBus(), QDBusConnection(QStringLiteral("no system bus")),
                              serviceName("Absent"));
    EXPECT_EQ(nobody.inhibit(), 0u);
}

// A PulseAudio server of the test's own with a null source as its default input.
class PulseAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    tessarine::testing::ProcessOutcome pactl(const QStringList& arguments)
    {
        return tessarine::testing::runProcess(QStringLiteral("pactl"), arguments, QString(), std::chrono::seconds(60));
    }

    tessarine::testing::TempHome home;
    tessarine::testing::PulseAudioServer server{home.runtimeDir()};
};

struct NoAppearance : AppearanceBackend {
    bool isDark(const AppearanceHints&) override { return false; }
    QString toggle(const AppearanceHints&, const QString& remembered) override { return remembered; }
};

struct NoSleep : SleepInhibitor {
    quint32 inhibit() override { return 0; }
    void release(quint32) override {}
};
struct NoWindows : WindowMinimiser {
    void minimizeAll() override {}
};

void waitForQuickControls(QuickControlActions& controls)
{
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !controls.isBusy(); }, 120000));
}

// Toggles and reads the microphone again, the way the strip row does after a click.
std::optional<bool> mutedAfter(QuickControlActions& controls, bool toggle)
{
    if (toggle)
        controls.toggleMicrophoneMute();
    controls.refreshStates();
    if (!tessarine::testing::waitUntil([&] { return !controls.isBusy(); }, 120000))
        ADD_FAILURE() << "the quick controls never finished";
    return controls.isMicrophoneMuted();
}

// A desktop's own appearance tools, answering as they do: xfconf-query and kreadconfig print the bare
// value, gsettings quotes it. Plasma 5 has only kreadconfig5.
struct FakeDesktopTools {
    QString xfceTheme = QStringLiteral("Greybird");
    QString kdeScheme = QStringLiteral("Nordic");
    QString gnomeScheme = QStringLiteral("prefer-light");
    QList<QStringList> switches;

    CommandRunner runner()
    {
        return [this](const platform::ProcessRequest& request) {
            platform::ProcessResult result;
            const QStringList& a = request.arguments;
            auto answer = [&](const QString& value) {
                result.started = true;
                result.exitCode = 0;
                result.standardOutput = value.toUtf8() + '\n';
            };
            if (request.program == QLatin1String("xfconf-query") && a.size() >= 4) {
                if (a.size() == 6 && a.at(4) == QLatin1String("-s")) {
                    xfceTheme = a.at(5);
                    switches.append(QStringList{request.program} + a);
                    answer(QString());
                } else {
                    answer(xfceTheme);
                }
            } else if (request.program == QLatin1String("kreadconfig5")) {
                answer(kdeScheme);
            } else if (request.program == QLatin1String("plasma-apply-colorscheme") && a.size() == 1) {
                kdeScheme = a.first();
                switches.append(QStringList{request.program} + a);
                answer(QStringLiteral("Successfully applied the color scheme"));
            } else if (request.program == QLatin1String("gsettings") && a.value(0) == QLatin1String("get")) {
                answer(QStringLiteral("'%1'").arg(gnomeScheme));
            } else if (request.program == QLatin1String("gsettings") && a.value(0) == QLatin1String("set")) {
                gnomeScheme = a.last();
                switches.append(QStringList{request.program} + a);
                answer(QString());
            } else {
                result.errorString = QStringLiteral("not installed");
            }
            return result;
        };
    }
};

// The quick controls with only the dark switch wired to a desktop's tools; the other controls have
// nothing behind them. start() is a run of the program; the preferences outlive it.
struct DarkSwitchOnly {
    DarkSwitchOnly(platform::AppearanceSource& source, FakeDesktopTools& tools, const char* desktop)
        : appearance(source, tools.runner(), QString::fromLatin1(desktop))
    {
    }
    std::unique_ptr<QuickControlActions> start()
    {
        return std::make_unique<QuickControlActions>(QuickControlBackendSet{appearance, sleep, microphone, windows},
                                                     *defaults, hooks);
    }

    DesktopAppearanceBackend appearance;
    NoSleep sleep;
    struct NoMicrophone : MicrophoneBackend {
        std::optional<MicrophoneReading> read() override { return std::nullopt; }
        void write(double, bool) override {}
    } microphone;
    NoWindows windows;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    QuickControlHooks hooks;
};

// The dark switch and back gives the user's own theme back, also after a restart of the program, on
// each desktop that has one; the switches run off the main thread.
TEST(QuickControlServicesTest, DarkSwitchRestoresTheUsersOwnTheme)
{
    struct Case {
        const char* desktop;
        QString FakeDesktopTools::*setting;
        QString own;
        QString dark;
    } cases[] = {
        {"XFCE", &FakeDesktopTools::xfceTheme, QStringLiteral("Greybird"), QStringLiteral("Adwaita-dark")},
        {"KDE", &FakeDesktopTools::kdeScheme, QStringLiteral("Nordic"), QStringLiteral("BreezeDark")},
        {"ubuntu:GNOME", &FakeDesktopTools::gnomeScheme, QStringLiteral("prefer-light"), QStringLiteral("prefer-dark")},
    };
    platform::AppearanceSource noPortal(QDBusConnection(QStringLiteral("no bus")), serviceName("Absent"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        FakeDesktopTools tools;
        DarkSwitchOnly rig(noPortal, tools, c.desktop);
        {
            const auto actions = rig.start();
            actions->toggleDarkMode();
            waitForQuickControls(*actions);
            EXPECT_EQ(tools.*c.setting, c.dark);
            actions->refreshStates();
            waitForQuickControls(*actions);
            EXPECT_TRUE(actions->isDarkAppearance());
        }
        // A new run of the program switches back to what the user had, not to the stock light theme.
        const auto restarted = rig.start();
        restarted->toggleDarkMode();
        waitForQuickControls(*restarted);
        EXPECT_EQ(tools.*c.setting, c.own);
        restarted->refreshStates();
        waitForQuickControls(*restarted);
        EXPECT_FALSE(restarted->isDarkAppearance());

        // A dark theme the user set meanwhile: the switch still goes to a light one.
        tools.*c.setting = c.dark;
        restarted->toggleDarkMode();
        waitForQuickControls(*restarted);
        EXPECT_NE(tools.*c.setting, c.dark);
        EXPECT_FALSE((tools.*c.setting).contains(QLatin1String("dark"), Qt::CaseInsensitive));
    }
    // What one desktop remembered is not handed to another.
    FakeDesktopTools tools;
    tools.xfceTheme = QStringLiteral("Adwaita-dark");
    DesktopAppearanceBackend xfce(noPortal, tools.runner(), QStringLiteral("XFCE"));
    xfce.toggle(xfce.hints(), QStringLiteral("kde:Nordic"));
    EXPECT_EQ(tools.xfceTheme, QStringLiteral("Adwaita"));
}

// The user's own theme on either side of the switch comes back exactly, however the user started and
// whatever the user chose between switches, also after a restart: a dark theme of the user's own is
// never replaced for good by the desktop's stock one.
TEST(QuickControlServicesTest, DarkSwitchKeepsTheUsersOwnLightAndDarkThemes)
{
    struct Case {
        const char* name;
        const char* desktop;
        QString FakeDesktopTools::*setting;
        QString start;
        // "switch", "restart", or "user:<theme>" (the user picks a theme in the desktop's settings); each
        // followed by the theme expected then.
        std::vector<std::pair<QString, QString>> steps;
    } cases[] = {
        {"XFCE, a dark theme of the user's own",
         "XFCE",
         &FakeDesktopTools::xfceTheme,
         QStringLiteral("Greybird-dark"),
         {{"switch", "Adwaita"},
          {"switch", "Greybird-dark"},
          {"restart", "Greybird-dark"},
          {"switch", "Adwaita"},
          {"switch", "Greybird-dark"}}},
        {"XFCE, both themes chosen by the user",
         "XFCE",
         &FakeDesktopTools::xfceTheme,
         QStringLiteral("Greybird"),
         {{"switch", "Adwaita-dark"},
          {"user:Arc-Dark", "Arc-Dark"},
          {"switch", "Greybird"},
          {"restart", "Greybird"},
          {"switch", "Arc-Dark"},
          {"user:Arc", "Arc"},
          {"switch", "Arc-Dark"},
          {"switch", "Arc"}}},
        {"KDE, a dark scheme of the user's own",
         "KDE",
         &FakeDesktopTools::kdeScheme,
         QStringLiteral("NordicDarker"),
         {{"switch", "BreezeLight"},
          {"restart", "BreezeLight"},
          {"switch", "NordicDarker"},
          {"switch", "BreezeLight"}}},
        {"GNOME, light asked for explicitly",
         "ubuntu:GNOME",
         &FakeDesktopTools::gnomeScheme,
         QStringLiteral("prefer-light"),
         {{"switch", "prefer-dark"}, {"restart", "prefer-dark"}, {"switch", "prefer-light"}}},
    };
    platform::AppearanceSource noPortal(QDBusConnection(QStringLiteral("no bus")), serviceName("Absent"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktopTools tools;
        tools.*c.setting = c.start;
        DarkSwitchOnly rig(noPortal, tools, c.desktop);
        auto actions = rig.start();
        for (const auto& [step, expected] : c.steps) {
            SCOPED_TRACE(step.toStdString());
            if (step == QLatin1String("switch")) {
                actions->toggleDarkMode();
                waitForQuickControls(*actions);
            } else if (step == QLatin1String("restart")) {
                actions.reset();
                actions = rig.start();
            } else {
                tools.*c.setting = step.mid(5);
            }
            EXPECT_EQ((tools.*c.setting).toStdString(), expected.toStdString());
        }
    }
}
// XFCE's and KDE's portals state a colour scheme of their own, which the theme need not follow. The
// switch shows the theme's side and sets the other, keeping the user's own theme for the way back.
TEST(QuickControlServicesTest, DarkSwitchFollowsTheThemeWhereThePortalSaysOtherwise)
{
    const QString service = serviceName("Portal");
    tessarine::testing::ServiceThread<tessarine::testing::FakePortal> portal(service);
    platform::AppearanceSource source(QDBusConnection::sessionBus(), service);
    const struct {
        const char* name;
        const char* desktop;
        QString FakeDesktopTools::*setting;
        uint portalScheme;
        QString start;
        QStringList afterEachSwitch;
    } cases[] = {
        {"XFCE, prefer dark, a light theme",
         "XFCE",
         &FakeDesktopTools::xfceTheme,
         1,
         QStringLiteral("Greybird"),
         {QStringLiteral("Adwaita-dark"), QStringLiteral("Greybird"), QStringLiteral("Adwaita-dark")}},
        {"XFCE, prefer light, a dark theme",
         "XFCE",
         &FakeDesktopTools::xfceTheme,
         2,
         QStringLiteral("Greybird-dark"),
         {QStringLiteral("Adwaita"), QStringLiteral("Greybird-dark"), QStringLiteral("Adwaita")}},
        {"KDE, prefer dark, a light scheme",
         "KDE",
         &FakeDesktopTools::kdeScheme,
         1,
         QStringLiteral("Nordic"),
         {QStringLiteral("BreezeDark"), QStringLiteral("Nordic")}},
        {"KDE, prefer light, a dark scheme",
         "KDE",
         &FakeDesktopTools::kdeScheme,
         2,
         QStringLiteral("NordicDarker"),
         {QStringLiteral("BreezeLight"), QStringLiteral("NordicDarker")}},
    };
    const auto looksDark = [](const QString& theme) {
        return theme.contains(QLatin1String("dark"), Qt::CaseInsensitive);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        portal->scheme = c.portalScheme;
        source.refresh();
        ASSERT_EQ(source.portalColorScheme().value_or(0), c.portalScheme);
        FakeDesktopTools tools;
        tools.*c.setting = c.start;
        DarkSwitchOnly rig(source, tools, c.desktop);
        const auto actions = rig.start();
        actions->refreshStates();
        waitForQuickControls(*actions);
        EXPECT_EQ(actions->isDarkAppearance(), looksDark(c.start)) << "the switch shows the theme's side";
        for (const QString& expected : c.afterEachSwitch) {
            actions->toggleDarkMode();
            waitForQuickControls(*actions);
            EXPECT_EQ((tools.*c.setting).toStdString(), expected.toStdString());
            actions->refreshStates();
            waitForQuickControls(*actions);
            EXPECT_EQ(actions->isDarkAppearance(), looksDark(expected));
        }
    }
}

// The program gives pactl a short bound so a hung server cannot hold the strip; here each call
// simply runs to its end, as the first calls to a server that has just started can be slow on a
// loaded machine.
CommandRunner patientCommandRunner()
{
    return [run = systemCommandRunner()](const platform::ProcessRequest& request) {
        platform::ProcessRequest patient = request;
        patient.timeout = std::chrono::seconds(60);
        return run(patient);
    };
}

// XFCE's own settings service (xfconfd, started on a private bus when xfconf-query first asks, as in
// a session) and a dark theme whose name does not say so, made as a small theme folder beside a light
// one of the user's: the switch shows the dark theme as dark and goes to the user's light one, whose
// place it keeps, and back to the dark one.
TEST(QuickControlServicesTest, OnXfceADarkThemeOfAnyNameIsToldByItsColours)
{
    tessarine::testing::TempHome home;
    tessarine::testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ASSERT_TRUE(write(home.dataHome() + "/themes/Nokto/gtk-3.0/gtk.css", "@import url(\"gtk-main.css\");\n"));
    ASSERT_TRUE(
        write(home.dataHome() + "/themes/Nokto/gtk-3.0/gtk-main.css", "@define-color theme_bg_color #263238;\n"));
    ASSERT_TRUE(write(home.path() + "/.themes/Paper/gtk-3.0/gtk.css", "@define-color theme_bg_color #f5f5f5;\n"));

    auto xfconf = [](const QStringList& arguments) {
        return tessarine::testing::runProcess(QStringLiteral("xfconf-query"),
                                              QStringList{QStringLiteral("-c"), QStringLiteral("xsettings"),
                                                          QStringLiteral("-p"), QStringLiteral("/Net/ThemeName")}
                                                  + arguments,
                                              QDir::tempPath(), std::chrono::seconds(60));
    };
    auto theme = [&] { return QString::fromUtf8(xfconf({}).standardOutput).trimmed().toStdString(); };
    auto pick = [&](const char* name) {
        const auto outcome = xfconf({QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                                     QStringLiteral("-s"), QString::fromLatin1(name)});
        return outcome.ok();
    };
    // The user's own light theme, set in XFCE's settings.
    ASSERT_TRUE(pick("Paper")) << "xfconf-query and xfconfd (package xfconf) answer on the private bus";

    platform::AppearanceSource noPortal(QDBusConnection(QStringLiteral("no bus")), serviceName("Absent"));
    DesktopAppearanceBackend backend(noPortal, patientCommandRunner(), QStringLiteral("XFCE"));
    const AppearanceHints hints;
    QString remembered;
    EXPECT_FALSE(backend.isDark(hints));
    remembered = backend.toggle(hints, remembered);
    EXPECT_EQ(theme(), "Adwaita-dark");

    // The user then picks a dark theme of their own: its name says nothing of it.
    ASSERT_TRUE(pick("Nokto"));
    EXPECT_TRUE(backend.isDark(hints)) << "the switch shows the sun on a dark theme";
    remembered = backend.toggle(hints, remembered);
    EXPECT_EQ(theme(), "Paper") << "a press goes to the user's light theme";
    EXPECT_FALSE(backend.isDark(hints));
    remembered = backend.toggle(hints, remembered);
    EXPECT_EQ(theme(), "Nokto") << "and back to the user's dark one";
    remembered = backend.toggle(hints, remembered);
    EXPECT_EQ(theme(), "Paper") << "the light theme kept its place";
}

TEST_F(PulseAudioTest, MicrophoneMutesAndComesBackAlsoFromTheDesktopsMute)
{
    PulseMicrophoneBackend microphone(patientCommandRunner());
    NoAppearance appearance;
    NoSleep sleep;
    NoWindows windows;
    auto defaults = platform::UserDefaults::inMemory();
    QuickControlHooks hooks;
    QuickControlActions actions({appearance, sleep, microphone, windows}, *defaults, hooks);

    ASSERT_TRUE(pactl({QStringLiteral("set-source-volume"), QStringLiteral("testmic"), QStringLiteral("26214")}).ok());
    EXPECT_EQ(mutedAfter(actions, false), false);
    EXPECT_EQ(mutedAfter(actions, true), true);
    EXPECT_NEAR(actions.lastMicrophoneVolume(), 0.4, 0.001);
    EXPECT_TRUE(
        pactl({QStringLiteral("get-source-volume"), QStringLiteral("testmic")}).standardOutput.contains(" 0 /"));
    EXPECT_EQ(mutedAfter(actions, true), false);
    EXPECT_NEAR(microphone.read()->volume.value_or(0), 0.4, 0.001);

    // Muted from the desktop: counts as muted, and the toggle brings it back at its level.
    ASSERT_TRUE(pactl({QStringLiteral("set-source-mute"), QStringLiteral("testmic"), QStringLiteral("1")}).ok());
    EXPECT_EQ(mutedAfter(actions, false), true);
    EXPECT_EQ(mutedAfter(actions, true), false);
    EXPECT_TRUE(pactl({QStringLiteral("get-source-mute"), QStringLiteral("testmic")}).standardOutput.contains("no"));
    EXPECT_NEAR(microphone.read()->volume.value_or(0), 0.4, 0.001);

    // An output's monitor is no microphone.
    ASSERT_TRUE(
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=speakers")})
            .ok());
    ASSERT_TRUE(pactl({QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")}).ok());
    EXPECT_EQ(mutedAfter(actions, false), std::nullopt);
    EXPECT_EQ(mutedAfter(actions, true), std::nullopt);
}

TEST(QuickControlServicesTest, NoPulseServerMeansNoMicrophone)
{
    tessarine::testing::TempHome home;
    tessarine::testing::EnvGuard nowhere("PULSE_SERVER", "unix:/nonexistent/pulse-native");
    PulseMicrophoneBackend microphone;
    EXPECT_EQ(microphone.read(), std::nullopt);
    EXPECT_EQ(PulseMicrophoneBackend::parseVolume("Volume: mono: 32768 /  50% / -18.06 dB"), 0.5);
    EXPECT_EQ(PulseMicrophoneBackend::parseVolume("garbage"), std::nullopt);
}

// A window of the test's own X client, of the given EWMH type, with no _NET_WM_PID.
xcb_window_t mapTypedWindow(tessarine::testing::X11Session& session, const char* type)
{
    platform::X11Connection& x = session.x();
    xcb_connection_t* c = x.connection();
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 200, 24, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t typeAtom = x.atom(type);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &typeAtom);
    xcb_map_window(c, window);
    xcb_flush(c);
    return window;
}

bool isHidden(tessarine::testing::X11Session& session, xcb_window_t window)
{
    return session.states(window).contains(session.x().atom("_NET_WM_STATE_HIDDEN"));
}

TEST(QuickControlWindowsTest, MinimiseIconifiesOtherProgramsWindowsOnly)
{
    tessarine::testing::X11Session* session = tessarine::testing::X11Session::current();
    ASSERT_TRUE(session) << "needs an X server";
    tessarine::testing::TempHome home;

    std::vector<std::unique_ptr<QProcess>> programs;
    QList<xcb_window_t> others;
    for (int i = 0; i < 2; ++i) {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(session->environment());
        program->start(QStringLiteral(TESSARINE_FIXTURE_APP), {});
        ASSERT_TRUE(program->waitForStarted(tessarine::testing::kEventBoundMs));
        const qint64 pid = program->processId();
        xcb_window_t window = XCB_NONE;
        ASSERT_TRUE(tessarine::testing::X11Session::waitUntil(
            [&] { return (window = session->clientOfProcess(pid)) != XCB_NONE; }));
        others.append(window);
        programs.push_back(std::move(program));
    }
    const xcb_window_t utility = mapTypedWindow(*session, "_NET_WM_WINDOW_TYPE_UTILITY");
    const xcb_window_t dock = mapTypedWindow(*session, "_NET_WM_WINDOW_TYPE_DOCK");
    QWidget own;
    own.setWindowTitle(QStringLiteral("Tessarine's own"));
    own.resize(200, 100);
    own.show();
    ASSERT_TRUE(tessarine::testing::X11Session::waitUntil([&] {
        const QList<xcb_window_t> clients = session->clientList();
        return clients.contains(utility) && clients.contains(xcb_window_t(own.winId()));
    }));

    platform::X11WindowSystem windows(session->display());
    X11WindowMinimiser minimiser(windows, QCoreApplication::applicationPid());
    minimiser.minimizeAll();
    EXPECT_TRUE(tessarine::testing::X11Session::waitUntil([&] {
        return isHidden(*session, others.at(0)) && isHidden(*session, others.at(1)) && isHidden(*session, utility);
    }));
    EXPECT_FALSE(isHidden(*session, dock));
    EXPECT_FALSE(isHidden(*session, xcb_window_t(own.winId())));

    for (auto& program : programs)
        tessarine::testing::endProgram(*program);
    xcb_destroy_window(session->x().connection(), utility);
    xcb_destroy_window(session->x().connection(), dock);
    xcb_flush(session->x().connection());
}

} // namespace
