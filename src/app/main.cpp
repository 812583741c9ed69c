#include "app/AppShell.h"
#include "app/QuitOnSignal.h"
#include "configure/SettingsView.h"
#include "configure/SettingsWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/instance/ProcessLifetime.h"
#include "platform/instance/SessionBus.h"
#include "platform/instance/SingleInstance.h"
#include "settings/Migration.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

using namespace tessarine;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarine"));
    QApplication::setOrganizationName(QStringLiteral("vantorel"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARINE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vantorel.Tessarine"));
    // Every window of the program (the configure window, dialogs) shows its icon in task lists.
    QApplication::setWindowIcon(configure::SettingsWindowController::applicationIcon());
    // The strip and the tray are the program; closing a configure window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A strip of small widgets along a screen edge."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption togglePalette(QStringLiteral("toggle-palette"),
                                           QStringLiteral("Show or hide the command palette of the running Tessarine."));
    parser.addOption(togglePalette);
    parser.process(app);

    platform::SingleInstance instance;
    if (instance.acquire() == platform::SingleInstance::Role::Secondary) {
        if (parser.isSet(togglePalette)) {
            if (!instance.sendMessage(app::AppShell::kTogglePaletteMessage)) {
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

    // Preference migration runs here, before any store or view exists, so values carried over from
    // the earlier product name are what every store reads at its first start.
    settings::migrateLegacyDefaults();
    settings::migrateSupportFolder();

    app::QuitOnSignal quitOnSignal;
    platform::avoidSilentSessionBus();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        // However the quit came (the tray's Quit, the session), leaving may not hang on a stuck wait.
        platform::armQuitWatchdog();
        platform::UserDefaults::shared().flush();
    });

    app::AppShell shell;
    QObject::connect(&instance, &platform::SingleInstance::messageReceived, &shell,
                     &app::AppShell::handleInstanceMessage);
    shell.start();
    if (parser.isSet(togglePalette))
        shell.handleInstanceMessage(app::AppShell::kTogglePaletteMessage);

    // A quit that arrived while the start waited (on the secret store, say) ended only that wait.
    if (platform::quitRequested()) {
        platform::UserDefaults::shared().flush();
        return 0;
    }
    return app.exec();
}
