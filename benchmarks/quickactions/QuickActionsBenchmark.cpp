// The quick actions' answers to "which configured application is in front", with 50 configured
// applications and the in-front program matching the last of them by its entry file: one refresh of
// the in-front id (the 2 s timer's tick and every active-window change) and one read of the
// configured application (each redraw of the strip item and popover). Then the settings page over
// one application with 3,000 actions: opening it, and one action's title typed on it.

#include "platform/defaults/UserDefaults.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/Workspace.h"
#include "platform/x11/WindowSystem.h"
#include "widgets/quickactions/ActionRow.h"
#include "widgets/quickactions/QuickActionManager.h"
#include "widgets/quickactions/QuickActionsSettingsPage.h"
#include "widgets/quickactions/ResignableTextField.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessarine;
using namespace tessarine::widgets::quickactions;

namespace {

// Setup numbers its desktop files from 0, so with 50 the last one is org.example.App49.desktop,
// the one whose program is put in front.
constexpr int kApps = 50;

// Stands in for the window system with fixed answers, so no time goes into asking a real display
// server. It names an active window but gives no details of it, and every request to change a
// window reports false.
class NoWindows final : public platform::WindowSystem {
public:
    bool isAvailable() const override { return true; }
    QList<platform::ScreenInfo> screens() const override { return {}; }
    QPoint pointerPosition() const override { return {}; }
    // The same id as the single window listed for the program in front in Setup, so the two fakes
    // agree on which window is active.
    platform::WindowId activeWindow() const override { return 7; }
    std::optional<platform::WindowInfo> window(platform::WindowId) const override { return std::nullopt; }
    QList<platform::WindowInfo> stackingOrder() const override { return {}; }
    QList<platform::ClientWindow> clientWindows() const override { return {}; }
    int currentDesktop() const override { return 0; }
    bool compositorActive() const override { return false; }
    bool sendStartupNotification(const QByteArray&) override { return true; }
    bool iconify(platform::WindowId) override { return false; }
    bool activate(platform::WindowId) override { return false; }
    bool closeWindow(platform::WindowId) override { return false; }
};

// A workspace whose program in front is fixed.
class FrontWorkspace final : public platform::Workspace {
public:
    // Public so that a benchmark can change it between iterations. frontmostApplication() hands
    // out a copy of whatever it holds at that moment.
    std::optional<platform::RunningApplication> front;

    std::optional<platform::DesktopEntry> entryForFile(const QString& path) const override
    {
        // The file is read again on each call, as nothing is kept here, so any lookup that goes
        // through this method includes the file access and parsing in its time.
        return platform::readDesktopEntry(path, {}, {});
    }
    QList<platform::DesktopEntry> installedApplications() override { return {}; }
    bool canSeeRunningApplications() const override { return true; }
    QList<platform::RunningApplication> runningApplications() override { return {}; }
    std::optional<platform::RunningApplication> frontmostApplication() override { return front; }
    bool launch(const QString&) override { return false; }
    bool activate(const QList<platform::RunningApplication>&, bool) override { return false; }
    bool closeWindows(const QList<platform::RunningApplication>&) override { return false; }
    // Answers at once, before the call returns, and always with a refusal.
    void requestQuit(const platform::DesktopEntry&, std::function<void(bool)> done) override { done(false); }
    void terminate(const QList<platform::RunningApplication>&) override {}
    void revealInFileManager(const QString&) override {}
    QIcon iconForFile(const QString&) const override { return {}; }
};

// The manager is declared last and therefore destroyed first, while the defaults, workspace and
// windows it was given by reference still exist. The temporary folder, declared first, is removed
// after everything else.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    FrontWorkspace workspace;
    NoWindows windows;
    std::unique_ptr<QuickActionManager> manager;

    Setup()
    {
        manager = std::make_unique<QuickActionManager>(*defaults, workspace, windows, QuickActionBackends{},
                                                       dir.filePath(QStringLiteral("icons")), 1);
        // Outlives the loop on purpose: it ends as the path of the fiftieth file, from which the
        // entry of the program in front is read below.
        QString last;
        for (int i = 0; i < kApps; ++i) {
            last = dir.filePath(QStringLiteral("org.example.App%1.desktop").arg(i));
            QFile file(last);
            if (file.open(QIODevice::WriteOnly))
                file.write("[Desktop Entry]\nType=Application\nExec=app\n");
            manager->addApp(last);
            manager->addShortcut(manager->apps().constFirst());
        }
        platform::RunningApplication running;
        running.pid = 99;
        running.windows = {7};
        running.entry = platform::readDesktopEntry(last, {}, {});
        // Matched by its file only: the slower of the two ways.
        running.entry->id = QStringLiteral("org.example.Renamed");
        workspace.front = running;
    }
};

void BM_FrontmostRefresh(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        // The process id alternates 98, 99, 98 and so on, so no refresh meets the same process as
        // the one before it, while the entry to be matched stays the same.
        setup.workspace.front->pid = setup.workspace.front->pid == 99 ? 98 : 99;
        setup.manager->updateFrontmostBundleId();
    }
}
BENCHMARK(BM_FrontmostRefresh);

void BM_FrontmostAppRead(benchmark::State& state)
{
    // The program in front stays as Setup left it for the whole run, so the loop repeats an
    // identical read.
    Setup setup;
    for (auto _ : state) {
        const auto app = setup.manager->frontmostApp();
        benchmark::DoNotOptimize(app);
    }
}
BENCHMARK(BM_FrontmostAppRead);

constexpr int kActions = 3000;

void storeThousandsOfActions(Setup& setup)
{
    // A local copy: the appended actions reach the manager only through setApps, as one change
    // instead of 3,000. They go to the first application, after any actions it already has, and
    // the other applications stay as they were.
    QuickActionAppList apps = setup.manager->apps();
    for (int i = 0; i < kActions; ++i) {
        QuickActionShortcut action = QuickActionShortcut::makeNew();
        action.title = QStringLiteral("Action %1").arg(i);
        apps.first().shortcuts.append(action);
    }
    setup.manager->setApps(apps);
}

void BM_SettingsPageOpensOverThousandsOfActions(benchmark::State& state)
{
    Setup setup;
    storeThousandsOfActions(setup);
    for (auto _ : state) {
        // Built and destroyed within the iteration, so the time covers constructing the page,
        // showing it and taking it down again. Filling the store is done before the loop and is
        // not counted.
        QuickActionsSettingsPage page(*setup.manager);
        page.resize(760, 720);
        page.show();
        // Showing a widget leaves layout and paint work in the event queue; without this turn the
        // page would be gone before that work was measured.
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.actionRows().size());
    }
}
BENCHMARK(BM_SettingsPageOpensOverThousandsOfActions)->Unit(benchmark::kMillisecond);

void BM_SettingsPageEditsOneOfThousandsOfActions(benchmark::State& state)
{
    Setup setup;
    storeThousandsOfActions(setup);
    // Declared after setup so that it is destroyed before the manager it refers to.
    QuickActionsSettingsPage page(*setup.manager);
    page.resize(760, 720);
    page.show();
    // Gets the first layout and drawing out of the way, so the loop times edits only.
    QApplication::processEvents();
    // Fetched once and used for every edit, which relies on the page keeping this row's field
    // alive while titles change.
    ResignableTextField* title = page.actionRows().first()->titleField();
    // Makes each title differ from the last, Edit 1 then Edit 2, so every iteration is a real
    // change.
    int edit = 0;
    for (auto _ : state) {
        // As a key typed in it: the field hands on what the user edited, not what the store set.
        title->setText(QStringLiteral("Edit %1").arg(++edit));
        emit title->textEdited(title->text());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SettingsPageEditsOneOfThousandsOfActions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin as it is constructed. It
    // replaces any value already set, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
