// The widget modules as the program meets them: found by their metadata without being loaded, each
// loaded once when one of its kinds is first needed, registering exactly the kinds it names.

#include "app/WidgetModules.h"

#include "app/PaletteWiring.h"
#include "app/WidgetRegistrations.h"

#include "palette/QuickCommandCatalogue.h"
#include "palette/QuickCommandsPaletteView.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace tessarine::app {
namespace {

// The shared objects this process has mapped, by file name.
QSet<QString> mappedModules()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QSet<QString> names;
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("libtessarine_widgets_");
        if (at >= 0)
            names.insert(QString::fromUtf8(line.mid(at)));
    }
    return names;
}

class WidgetModulesTest : public ::testing::Test {
protected:
    WidgetModulesTest()
        : modules(QStringLiteral(TESSARINE_TEST_MODULE_DIR), &settings::WidgetServices::program,
                  [this](const settings::WidgetRegistrar& registrar) {
                      for (auto it = registrar.views().cbegin(); it != registrar.views().cend(); ++it)
                          viewsRegistered.append(it.key());
                      for (auto it = registrar.paletteRows().cbegin(); it != registrar.paletteRows().cend(); ++it)
                          rowsRegistered.append(it.key());
                      ++applied;
                  })
    {
    }

    testing::TempHome home;
    WidgetModules modules;
    QStringList viewsRegistered;
    QStringList rowsRegistered;
    int applied = 0;
};

TEST_F(WidgetModulesTest, MetadataNamesEveryKindOnceWithoutLoadingAnyModule)
{
    modules.scan();
    ASSERT_EQ(modules.modules().size(), 11);
    EXPECT_EQ(mappedModules().values().join(u' ').toStdString(), "") << "reading the metadata loads nothing";
    QHash<QString, QString> servedBy;
    for (const WidgetModules::Module& module : modules.modules()) {
        for (const QString& id : module.widgets) {
            EXPECT_TRUE(settings::widgetForId(id)) << id.toStdString() << " is no kind of the catalogue";
            EXPECT_FALSE(servedBy.contains(id)) << id.toStdString() << " served twice";
            servedBy.insert(id, module.name);
        }
        for (const QString& id : module.paletteRows)
            EXPECT_TRUE(module.widgets.contains(id)) << module.name.toStdString() << " rows for another's kind";
    }
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const bool builtIn =
            widget.id() == QLatin1String("feednotices") || widget.id() == QLatin1String("quickcommands");
        EXPECT_EQ(servedBy.contains(widget.id()), !builtIn) << widget.id().toStdString();
    }
}

// The program reads the rows from the built modules' metadata and its own kinds' built-in files; tests
// read the same files in the source tree. Both must give the one catalogue, texts byte for byte.
TEST_F(WidgetModulesTest, TheProgramsCatalogueIsTheOneTheFoldersState)
{
    modules.scan();
    std::vector<settings::WidgetCatalogueRow> program = builtInCatalogueRows();
    EXPECT_EQ(program.size(), 2u) << "the feed notices and the commands widget";
    for (const WidgetModules::Module& module : modules.modules()) {
        ASSERT_FALSE(module.catalogue.empty()) << module.name.toStdString();
        program.insert(program.end(), module.catalogue.begin(), module.catalogue.end());
    }
    program = settings::catalogueInDisplayOrder(program);

    std::vector<settings::WidgetCatalogueRow> catalogue;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue())
        catalogue.push_back({widget.id(), widget.name(), widget.icon(), widget.description()});
    ASSERT_EQ(catalogue.size(), 33u);
    EXPECT_EQ(program, catalogue);
    EXPECT_EQ(mappedModules().values().join(u' ').toStdString(), "") << "reading the rows loads nothing";
}

// At start the metadata is read on another thread; the scan takes that read only for its own folder,
// only once, and the read matches the scan's own.
TEST_F(WidgetModulesTest, AReadPreparedAheadIsTakenOnceAndOnlyForItsOwnFolder)
{
    const QString folder = QStringLiteral(TESSARINE_TEST_MODULE_DIR);
    std::promise<QList<WidgetModules::Module>> elsewhere;
    elsewhere.set_value({});
    WidgetModules::offerPreparedRead(QStringLiteral("/nowhere"), elsewhere.get_future().share());
    modules.scan();
    QStringList scanned;
    for (const WidgetModules::Module& module : modules.modules())
        scanned.append(module.name);
    ASSERT_FALSE(scanned.isEmpty());

    QStringList readAhead;
    for (const WidgetModules::Module& module : WidgetModules::readFolder(folder))
        readAhead.append(module.name);
    EXPECT_EQ(readAhead, scanned);

    WidgetModules::Module marker;
    marker.name = QStringLiteral("prepared");
    std::promise<QList<WidgetModules::Module>> same;
    same.set_value({marker});
    WidgetModules::offerPreparedRead(folder, same.get_future().share());
    modules.scan();
    ASSERT_EQ(modules.modules().size(), 1);
    EXPECT_EQ(modules.modules().constFirst().name, QStringLiteral("prepared"));
    modules.scan();
    EXPECT_EQ(modules.modules().size(), scanned.size());
}

TEST_F(WidgetModulesTest, AKindLoadsOnlyItsModuleOnceAndRegistersWhatTheMetadataSays)
{
    modules.scan();
    EXPECT_FALSE(modules.loadFor(QStringLiteral("feednotices"))) << "built in, in no module";
    ASSERT_TRUE(modules.loadFor(QStringLiteral("git")));
    EXPECT_TRUE(modules.loadFor(QStringLiteral("git")));
    EXPECT_EQ(applied, 1) << "a module registers once";
    EXPECT_EQ(modules.loadedNames(), QStringList{"git"});
    QStringList mapped = mappedModules().values();
    mapped.sort();
    EXPECT_EQ(mapped.join(u' ').toStdString(), "libtessarine_widgets_git.so") << "no other module is mapped";
    EXPECT_EQ(viewsRegistered, QStringList{"git"});
    EXPECT_EQ(rowsRegistered, QStringList{"git"});

    // The palette needs every module with rows, and only those.
    modules.loadAll(settings::ModuleNeed::paletteRows);
    for (const WidgetModules::Module& module : modules.modules())
        EXPECT_EQ(module.loaded, !module.paletteRows.isEmpty()) << module.name.toStdString();
    QStringList declaredRows;
    for (const WidgetModules::Module& module : modules.modules())
        declaredRows += module.paletteRows;
    declaredRows.sort();
    rowsRegistered.sort();
    EXPECT_EQ(rowsRegistered, declaredRows) << "the rows registered are the rows the metadata names";

    modules.loadAll(settings::ModuleNeed::everything);
    QStringList declared;
    for (const WidgetModules::Module& module : modules.modules()) {
        EXPECT_TRUE(module.loaded) << module.name.toStdString();
        declared += module.widgets;
    }
    declared.sort();
    viewsRegistered.sort();
    EXPECT_EQ(viewsRegistered, declared) << "the views registered are the kinds the metadata names";
}

// The palette's first opening asks for every module with rows. They are mapped on a worker: while one
// is held there the call has returned, the GUI thread answers and nothing of the held module is
// registered; once let go, each module registers here as it arrives and its listener hears it.
TEST_F(WidgetModulesTest, ModulesAskedForInTheBackgroundArriveWhileTheGuiThreadAnswers)
{
    modules.scan();
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<int> held = 0;
    WidgetModules::setMappingHold([released, &held](const QString&) {
        ++held;
        released.wait();
    });
    struct Release {
        std::promise<void>& letGo;
        bool done = false;
        void operator()()
        {
            if (!std::exchange(done, true))
                letGo.set_value();
        }
        ~Release()
        {
            (*this)();
            WidgetModules::setMappingHold({});
        }
    } release{letGo};

    int arrivals = 0;
    modules.loadInBackground(settings::ModuleNeed::paletteRows, [&arrivals] { ++arrivals; });
    ASSERT_TRUE(modules.isLoadingInBackground());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return held.load() == 1; }, tessarine::testing::kEventBoundMs));
    // The GUI thread runs its events while the module is held.
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return answered; }, tessarine::testing::kEventBoundMs));
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(arrivals, 0);
    EXPECT_TRUE(modules.loadedNames().isEmpty());

    release();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !modules.isLoadingInBackground(); }, 120000));
    qsizetype withRows = 0;
    for (const WidgetModules::Module& module : modules.modules()) {
        EXPECT_EQ(module.loaded, !module.paletteRows.isEmpty()) << module.name.toStdString();
        withRows += module.paletteRows.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(applied, withRows);
    EXPECT_EQ(arrivals, withRows) << "heard once per module";
    EXPECT_EQ(held.load(), withRows) << "each mapped once, on the worker";

    // All there: asking again maps nothing and calls nobody.
    modules.loadInBackground(settings::ModuleNeed::paletteRows, [&arrivals] { ++arrivals; });
    EXPECT_FALSE(modules.isLoadingInBackground());
    QCoreApplication::processEvents();
    EXPECT_EQ(arrivals, withRows);
}

TEST_F(WidgetModulesTest, AFolderWithoutModulesOrWithOtherFilesLoadsNothing)
{
    testing::TempHome other;
    const QString folder = other.path() + QStringLiteral("/modules");
    QDir().mkpath(folder);
    QFile stray(folder + QStringLiteral("/libtessarine_widgets_stray.so"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("not a shared object");
    stray.close();
    WidgetModules none(folder, &settings::WidgetServices::program, [](const settings::WidgetRegistrar&) {});
    none.scan();
    EXPECT_TRUE(none.modules().isEmpty());
    EXPECT_FALSE(none.loadFor(QStringLiteral("git")));
}

// The program's palette at its first opening, its widgets' modules not loaded yet: the view is made
// and answers while a module is held on its way in, no module is loaded on the GUI thread, and the
// widgets' rows are there once the modules have come.
TEST(ProgramPalette, OpensAndAnswersWhileAWidgetModuleIsStillLoading)
{
    testing::TempHome home;
    qputenv("TESSARINE_WIDGET_MODULE_DIR", TESSARINE_TEST_MODULE_DIR);
    registerWidgets();
    wirePalette();

    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<int> held = 0;
    std::atomic<bool> heldOnGuiThread = false;
    WidgetModules::setMappingHold([released, &held, &heldOnGuiThread](const QString&) {
        // A load on the GUI thread is the fault itself: said, and not made to wait.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            heldOnGuiThread = true;
            return;
        }
        ++held;
        released.wait();
    });
    bool letGoDone = false;
    const auto release = [&] {
        if (!std::exchange(letGoDone, true))
            letGo.set_value();
    };
    const std::unique_ptr<void, std::function<void(void*)>> releaseOnLeaving(&held, [&](void*) {
        release();
        WidgetModules::setMappingHold({});
    });

    std::unique_ptr<palette::QuickCommandsPaletteView> view(makeProgramPaletteView([] {}));
    // A palette made ahead asks for no module until it opens.
    EXPECT_FALSE(programWidgetModules().isLoadingInBackground());
    view->show();
    EXPECT_FALSE(heldOnGuiThread) << "a widget module was loaded on the GUI thread";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return held.load() == 1; }, tessarine::testing::kEventBoundMs));
    const auto titles = [&view](const QString& query) {
        view->catalogue().setQuery(query);
        QStringList list;
        for (const palette::QuickCommand& row : view->catalogue().filteredCommands())
            list.append(row.title);
        return list;
    };
    EXPECT_TRUE(titles(QStringLiteral("dark")).contains(QStringLiteral("Toggle Dark Mode")))
        << "the palette answers while the module is held";
    const QStringList gitBefore = titles(QStringLiteral("git"));

    release();
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !programWidgetModules().isLoadingInBackground(); }, 120000));
    EXPECT_FALSE(heldOnGuiThread);
    for (const WidgetModules::Module& module : programWidgetModules().modules())
        EXPECT_EQ(module.loaded, !module.paletteRows.isEmpty()) << module.name.toStdString();
    EXPECT_TRUE(programPaletteRows().contains(QStringLiteral("git")));
    EXPECT_GT(titles(QStringLiteral("git")).size(), gitBefore.size()) << "the git rows filled in";
}

} // namespace
} // namespace tessarine::app
