#include "app/AppShell.h"
#include "app/FirstStart.h"
#include "app/QuitOnSignal.h"
#include "app/SessionPlatform.h"
#include "app/LaunchNotices.h"
#include "app/SettingsNotices.h"
#include "app/StartModulePreload.h"
#include "app/WidgetModules.h"
#include "platform/alerts/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/AppPaths.h"
#include "platform/instance/ProcessLifetime.h"
#include "platform/instance/SessionBus.h"
#include "platform/instance/SingleInstance.h"
#include "platform/work/StartGate.h"
#include "platform/work/BackgroundLoad.h"
#include "platform/process/ProcessRunner.h"
#include "platform/work/WorkerPool.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/X11Connection.h"
#include "settings/FormControls.h"
#include "settings/Migration.h"
#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/LaunchFailures.h"
#include "strip/BoundedTextInput.h"
#include "strip/OutsideDrops.h"
#include "strip/TessarineNotificationManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QSignalBlocker>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

using namespace tessarine;

namespace {

// How long the children still running at the end have to stop before they are killed: well inside the
// quit watchdog's grace, with the workers' own grace after it.
constexpr std::chrono::milliseconds kChildrenGrace{500};

Q_LOGGING_CATEGORY(lcSession, "tessarine.session", QtInfoMsg)

const QCommandLineOption
    kTogglePaletteOption(QStringLiteral("toggle-palette"),
                         QStringLiteral("Show or hide the command palette of the running Tessarine."));
const QCommandLineOption kFocusStripOption(QStringLiteral("focus-strip"),
                                           QStringLiteral("Give the keyboard to the strip of the running Tessarine "
                                                          "(arrows move, Return opens, Escape gives it back)."));

void nameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tessarine"));
    QCoreApplication::setOrganizationName(QStringLiteral("vantorel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARINE_VERSION));
}

struct StandardOptions {
    QCommandLineOption help;
    QCommandLineOption version;
};

StandardOptions describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("A strip of small widgets along a screen edge."));
    StandardOptions options{parser.addHelpOption(), parser.addVersionOption()};
    parser.addOption(kTogglePaletteOption);
    parser.addOption(kFocusStripOption);
    return options;
}

bool argumentsAsk(int argc, char** argv, std::initializer_list<const char*> flags)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        for (const char* flag : flags) {
            if (std::strcmp(argv[i], flag) == 0)
                return true;
        }
    }
    return false;
}

// The value after the first of `flags` on the command line ("-platform xcb" gives "xcb"); empty when
// none is given.
QByteArray argumentValue(int argc, char** argv, std::initializer_list<const char*> flags)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        for (const char* flag : flags) {
            if (std::strcmp(argv[i], flag) == 0)
                return QByteArray(argv[i + 1]);
        }
    }
    return {};
}

// The toolkit lists its own options (-platform, -display, ...) only for a GUI application, and prints
// them itself, ending the process with the standard status. The minimal platform needs no display, and
// nothing but this thread runs yet.
[[noreturn]] void answerHelpAll(char* program)
{
    char platformFlag[] = "-platform";
    char minimal[] = "minimal";
    int probeArgc = 3;
    char* probeArgv[] = {program, platformFlag, minimal, nullptr};
    QGuiApplication probe(probeArgc, probeArgv);
    nameTheApplication();
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process({QString::fromLocal8Bit(program), QStringLiteral("--help-all")});
    std::abort(); // process() has printed the help and ended the process
}

// --help and --version need no window system: they are answered before the GUI starts, so they work
// over ssh, on a tty and in scripts. The answer is the process's status, returned from main: exit()
// would end the process under threads that may still be at work.
std::optional<int> answerInformationalOptions(int argc, char** argv)
{
    if (!argumentsAsk(argc, argv, {"-h", "--help", "-?", "--help-all", "-v", "--version"}))
        return std::nullopt;
    if (argumentsAsk(argc, argv, {"--help-all"}) && !argumentsAsk(argc, argv, {"-v", "--version"}))
        answerHelpAll(argv[0]);
    QCoreApplication probe(argc, argv);
    nameTheApplication();
    QCommandLineParser parser;
    const StandardOptions options = describeCommandLine(parser);
    // Options of the GUI itself (-platform, -display) are unknown here; they do not matter for these two.
    parser.parse(probe.arguments());
    if (parser.isSet(options.version))
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
    else
        std::fputs(qPrintable(parser.helpText()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Reads the options left once the toolkit took its own. A mistyped one gets one line and status 1,
// returned from main like any other end.
std::optional<int> refuseUnknownOptions(QCommandLineParser& parser, const QStringList& arguments)
{
    if (parser.parse(arguments))
        return std::nullopt;
    std::fprintf(stderr, "%s: %s\nRun \"tessarine --help\" to see the options.\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(parser.errorText()));
    return 1;
}

// The toolkit ends the process with exit() when its connection to the display breaks (the X server
// quit, crashed or was killed). exit() destroys what the program's threads are still using, so the
// program could die of an abort instead of ending. The toolkit's warning is heard here first: the user
// is told, the settings are written, and the process ends at once with the toolkit's status.
QtMessageHandler g_nextMessageHandler = nullptr;

void endWhenTheDisplayIsLost(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_nextMessageHandler)
        g_nextMessageHandler(type, context, message);
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("The X11 connection broke")))
        return;
    static std::atomic_flag ending;
    if (ending.test_and_set())
        return;
    std::fprintf(stderr, "Tessarine lost its display %s: the X server closed the connection. Tessarine ends.\n",
                 qgetenv("DISPLAY").constData());
    // A write stuck on the outside world must not keep a program without a display running.
    platform::armQuitWatchdog();
    platform::UserDefaults& defaults = platform::UserDefaults::shared();
    {
        // Nothing may be shown about the write: there is nowhere to show it.
        const QSignalBlocker quiet(&defaults);
        defaults.flush();
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

// The program's own folder, known before the application object exists.
QString programFolder()
{
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = answerInformationalOptions(argc, argv))
        return *answered;
    // A display named on the command line is the one Qt opens, in place of DISPLAY.
    const auto choice = app::chooseSessionPlatform(
        QProcessEnvironment::systemEnvironment(), argumentValue(argc, argv, {"-platform", "--platform"}),
        argumentValue(argc, argv, {"-display", "--display"}), app::probeX11Display, app::probeWaylandDisplay);
    switch (choice.outcome) {
    case app::SessionPlatformChoice::Outcome::noDisplay:
    case app::SessionPlatformChoice::Outcome::x11Silent:
    case app::SessionPlatformChoice::Outcome::x11Refused:
    case app::SessionPlatformChoice::Outcome::waylandSilent:
        std::fprintf(stderr, "%s\n", qPrintable(app::displayFailureLine(choice)));
        return 1;
    case app::SessionPlatformChoice::Outcome::useX11:
        qputenv("QT_QPA_PLATFORM", choice.platform);
        break;
    case app::SessionPlatformChoice::Outcome::keep:
    case app::SessionPlatformChoice::Outcome::waylandOnly:
        break;
    }

    // Qt's X11 windows hand their pictures to the server in shared memory, and before painting over a
    // part handed over they wait for a round trip to the server: a strip figure that changes every two
    // seconds held the main thread on the server and woke the program three times. Sent through the
    // connection, a changed figure is a few kilobytes and nothing waits. Set before any thread of
    // ours starts: adding a variable may move the whole list that another thread reads.
    const bool sharedPicturesOffHere = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (sharedPicturesOffHere)
        qputenv("QT_XCB_NO_MITSHM", "1");

    // From here on the modules the strip needed last time load beside the toolkit's own start. A start
    // that only asks the running program for its palette or its strip ends at once and needs none of them.
    if (!argumentsAsk(argc, argv, {"--toggle-palette", "--focus-strip"})) {
        app::StartModulePreload::start(app::WidgetModules::folderBeside(programFolder()),
                                       app::StartModulePreload::readList(app::StartModulePreload::listFile()));
        app::StartModulePreload::waitForToolkitLoads();
    }

    g_nextMessageHandler = qInstallMessageHandler(endWhenTheDisplayIsLost);
    QApplication app(argc, argv);
    // Read by the toolkit's start alone (which takes its start-up id out the same way): programs
    // started from here keep their own default.
    if (sharedPicturesOffHere)
        qunsetenv("QT_XCB_NO_MITSHM");
    // Every click anywhere would otherwise wake the program twice for nothing it reads.
    if (const platform::X11Connection* x11 = platform::X11Connection::forApplication())
        x11->limitKeyboardStateNotices();
    // Declared after the application, so its end comes first.
    const app::StartModulePreload::FinishOnLeaving finishPreload;
    app::StartModulePreload::applicationMade();
    settings::installControlAccessibility();
    nameTheApplication();
    QApplication::setDesktopFileName(QStringLiteral("vantorel.Tessarine"));
    // The keyring, the network and the location service are asked only once the strip has shown.
    platform::StartGate::hold();
    // Every window (strip, popovers, configure window, palette) carries the program's icon; the theme's
    // copy wins where one is installed. Looking it up in the icon themes and loading the picture code
    // waits for the strip: windows take the icon when it is set.
    platform::StartGate::whenOpen(&app, [&app] {
        app::StartModulePreload::svgIconEngine().whenDone(&app, [] {
            QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vantorel.Tessarine"),
                                                         QIcon(QStringLiteral(":/app/vantorel.Tessarine.svg"))));
        });
    });
    // Every text field, wherever it is, takes at most its limit from a paste or a drop, read off this thread.
    const strip::TextInputBounds textInputBounds;
    // Every drag from another program, over any widget: its data is read only when dropped, off this
    // thread. Made after the text fields' bounds, so it sees a drag before they do.
    const strip::OutsideDrops outsideDrops;
    // The strip and the tray are the program; closing a configure window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    describeCommandLine(parser);
    const QCommandLineOption& togglePalette = kTogglePaletteOption;
    if (const std::optional<int> refused = refuseUnknownOptions(parser, QCoreApplication::arguments()))
        return *refused;

    platform::SingleInstance instance;
    instance.setSettingsLock(QFileInfo(platform::AppPaths::preferencesFile()).absolutePath()
                             + QStringLiteral("/running.lock"));
    const platform::SingleInstance::Role role = instance.acquire();
    if (role == platform::SingleInstance::Role::Elsewhere) {
        // Two programs on one preferences file would each write over the other's changes.
        std::fprintf(stderr, "Tessarine already runs with these settings in another session (another login, "
                             "display or user); it is not started a second time.\n");
        return 1;
    }
    if (role == platform::SingleInstance::Role::Secondary) {
        for (const auto& [option, message] : {std::pair{&togglePalette, app::AppShell::kTogglePaletteMessage},
                                              std::pair{&kFocusStripOption, app::AppShell::kFocusStripMessage}}) {
            if (!parser.isSet(*option))
                continue;
            if (!instance.sendMessage(message)) {
                std::fprintf(stderr, "Could not reach the running Tessarine.\n");
                return 1;
            }
            return 0;
        }
        // Started again (from the application menu, say): the running one shows its configure
        // window, the only window a user can otherwise reach from the tray alone.
        if (!instance.sendMessage(app::AppShell::kOpenSettingsMessage)) {
            std::fprintf(stderr, "Could not reach the running Tessarine.\n");
            return 1;
        }
        std::printf("Tessarine is already running.\n");
        return 0;
    }

    platform::avoidSilentSessionBus();
    // The strip shows in the desktop's look; the portal is asked now, on a thread, while the rest of
    // the start goes on.
    platform::AppearanceSource::askAhead();
    const struct FinishAskingOnLeaving {
        ~FinishAskingOnLeaving() { platform::AppearanceSource::finishAsking(); }
    } finishAsking;

    // Asked before anything reads the preferences: the start writes them, so the next one is no first.
    const bool firstStart = app::isFirstStart(platform::AppPaths::preferencesFile());
    // A preferences file kept aside at this start is said on the strip and the desktop, and any write
    // that fails from now on on the strip.
    app::announceSettingsTrouble(platform::UserDefaults::shared(), strip::TessarineNotificationManager::shared(),
                                 []() -> platform::AlertPresenter& { return platform::AlertPresenter::shared(); });
    // An application, a program or a link that could not be started says so where the user clicked.
    app::announceLaunchFailures(platform::LaunchFailures::shared(), strip::TessarineNotificationManager::shared());
    // Preference migration runs here, before any store or view exists, so values carried over from
    // the earlier product name are what every store reads at its first start.
    settings::migrateLegacyDefaults();
    settings::migrateSupportFolder();

    app::QuitOnSignal quitOnSignal;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        // However the quit came (the tray's Quit, the session), leaving may not hang on a stuck wait.
        platform::armQuitWatchdog();
        platform::UserDefaults::shared().flush();
    });

    app::AppShell shell;
    QObject::connect(&instance, &platform::SingleInstance::messageReceived, &shell,
                     &app::AppShell::handleInstanceMessage);
    shell.start();
    // A new user would otherwise see an empty strip and nothing else. A start that asked for the
    // palette or the strip gets only that.
    if (firstStart && !parser.isSet(togglePalette) && !parser.isSet(kFocusStripOption))
        shell.openSettingsOnceShown();
    if (app::runningOnWayland(QGuiApplication::platformName())) {
        qCWarning(lcSession).noquote() << app::waylandLimitsNotice();
        strip::TessarineNotificationManager::shared().show(app::waylandLimitsStripNotice(), std::nullopt, 12);
    }
    if (parser.isSet(togglePalette))
        shell.handleInstanceMessage(app::AppShell::kTogglePaletteMessage);
    if (parser.isSet(kFocusStripOption))
        shell.handleInstanceMessage(app::AppShell::kFocusStripMessage);

    // A quit that arrived while the start waited (on the secret store, say) ended only that wait.
    int status = 0;
    if (platform::quitRequested())
        platform::UserDefaults::shared().flush();
    else
        status = app.exec();
    // Nothing the program started outlives it: the children still running end first, then the jobs
    // still at work end before the strip, the application and the statics they use go.
    platform::ProcessRunner::endAll(kChildrenGrace);
    // A link opened as the program quits is still started; a start held past the bound (an exec on a
    // stalled mount) must not run on into the teardown, so the process ends at once then.
    if (!platform::waitForLaunches(platform::kWorkerGrace)) {
        qCWarning(lcSession) << "A program was still being started as the program left; it ends without waiting";
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return platform::finishWorkersBeforeLeaving(status, platform::kWorkerGrace);
}
