#pragma once

#include "settings/WidgetCatalogue.h"
#include "settings/WidgetModule.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>

namespace tessarine::app {

// The widget folders built as modules: found by the metadata in their files (read without loading
// them) and loaded one by one when one of their kinds is first needed. Loading runs the module's
// registration, and what it registered is handed to `apply` at once.
class WidgetModules {
public:
    struct Module {
        QString path;
        QString name;
        // The kinds it serves: the ids of its catalogue rows.
        QStringList widgets;
        QStringList paletteRows;
        std::vector<settings::WidgetCatalogueRow> catalogue;
        bool loaded = false;
        bool failed = false;
        // Waiting for, or in, a mapping on a worker; mapped there.
        bool queued = false;
        bool mapped = false;
    };
    using Apply = std::function<void(const settings::WidgetRegistrar&)>;

    WidgetModules(QString folder, std::function<settings::WidgetServices()> services, Apply apply);
    ~WidgetModules();

    // The running program's module folder: the one beside the program (`../<libdir>/tessarine/widgets`
    // from its folder), or TESSARINE_WIDGET_MODULE_DIR when set.
    static QString programFolder();
    // The module folder for a program in `programDir`, as programFolder() answers it.
    static QString folderBeside(const QString& programDir);

    // Reads every module's metadata; loads nothing. A file that is no module of ours is skipped. A read
    // of the same folder prepared ahead (below) is taken instead of reading again.
    void scan();
    // Reads the metadata of every module in `folder`, loading none; safe on any thread.
    static QList<Module> readFolder(const QString& folder);
    // A read of `folder` under way on another thread, for the next scan() of that folder to take.
    static void offerPreparedRead(const QString& folder, std::shared_future<QList<Module>> modules);
    // Loads the module that serves `widgetId`, once. False when none serves it or it failed to load.
    bool loadFor(const QString& widgetId);
    void loadAll(settings::ModuleNeed need);
    // The same without waiting: the modules' files are mapped and bound on a worker, one after the
    // other, and each is registered here as it arrives, `arrived` called after each registration.
    // Nothing is called when every module the need names is loaded already.
    void loadInBackground(settings::ModuleNeed need, std::function<void()> arrived);
    // Loads the module that serves `widgetId` the same way, once; nothing when none serves it.
    void loadForInBackground(const QString& widgetId);
    // Whether a module is still to arrive from a load in the background.
    bool isLoadingInBackground() const { return !m_queue.isEmpty() || m_mapping; }
    // For tests: called with the module's name before its file is mapped, on whichever thread maps it
    // (a worker, or the GUI thread for a load that waits); it may wait there. None (the default) maps at
    // once.
    static void setMappingHold(std::function<void(const QString& name)> hold);
    // What exists from launch whatever the strip shows: while the desktop tint is on (its default), the
    // focus timer's engine, which the tint follows and whose day check keeps today's count current.
    // Called once the strip has shown, so the start never waits for it; mapped on a worker.
    void loadLaunchEngines(const settings::WidgetSettingsStore& store);

    const QList<Module>& modules() const { return m_modules; }
    QStringList loadedNames() const;

private:
    bool load(Module& module);
    void mapNext();
    Module* find(const QString& name);

    QString m_folder;
    std::function<settings::WidgetServices()> m_services;
    Apply m_apply;
    QList<Module> m_modules;
    bool m_loading = false;
    // Names waiting for their mapping on a worker, the one mapping now, and who hears of each arrival.
    QStringList m_queue;
    bool m_mapping = false;
    QList<std::function<void()>> m_arrived;
    // What a mapping's result is delivered through: none after the modules are gone.
    std::unique_ptr<QObject> m_context;
};

} // namespace tessarine::app
