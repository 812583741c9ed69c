/*
 * Finds plug-in files in one folder, describes them from their embedded metadata and loads each on
 * demand, handing what it registers to a callback. scan() fills m_modules and the other methods
 * search that list, so before a scan nothing is found. load() does the whole work on the calling
 * thread; the background path queues names, lets a worker map one file at a time and then finishes
 * with the same load() on the GUI thread. The flags on an entry tie both ways together, so that it
 * registers at most once. The prepared read and the mapping hold are shared between threads, each
 * behind its own mutex.
 */
#include "app/WidgetModules.h"

#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPluginLoader>

#include <mutex>
#include <optional>
#include <utility>

#include <dlfcn.h>

namespace tessarine::app {

namespace {

Q_LOGGING_CATEGORY(lcModules, "tessarine.modules", QtInfoMsg)

QStringList textsOf(const QJsonValue& value)
{
    // A missing value or one that is no array gives an empty list; an item that is no string
    // becomes an empty text, so the count is kept.
    QStringList texts;
    for (const QJsonValue& item : value.toArray())
        texts.append(item.toString());
    return texts;
}

} // namespace

WidgetModules::WidgetModules(QString folder, std::function<settings::WidgetServices()> services, Apply apply)
    : m_folder(std::move(folder))
    , m_services(std::move(services))
    , m_apply(std::move(apply))
    , m_context(std::make_unique<QObject>())
{
}

// m_context is declared last and so destroyed first, before the members that a late arrival would
// touch.
WidgetModules::~WidgetModules() = default;

QString WidgetModules::programFolder()
{
    return folderBeside(QCoreApplication::applicationDirPath());
}

QString WidgetModules::folderBeside(const QString& programDir)
{
    const QString overridden = qEnvironmentVariable("TESSARINE_WIDGET_MODULE_DIR");
    if (!overridden.isEmpty())
        return overridden;
    // cleanPath folds the ".." away: with an install libdir of "lib", /opt/app/bin gives
    // /opt/app/lib/tessarine/widgets. An override above is returned as it stands, neither cleaned
    // nor made absolute.
    return QDir::cleanPath(
        QDir(programDir).absoluteFilePath(QStringLiteral("../" TESSARINE_INSTALL_LIBDIR "/tessarine/widgets")));
}

namespace {

// Room for one read at a time. `folder` has a meaning only while `modules` is set, so both change
// under the one lock.
struct PreparedRead {
    std::mutex lock;
    QString folder;
    std::optional<std::shared_future<QList<WidgetModules::Module>>> modules;
};

PreparedRead& preparedRead()
{
    static PreparedRead prepared;
    return prepared;
}

} // namespace

void WidgetModules::offerPreparedRead(const QString& folder, std::shared_future<QList<Module>> modules)
{
    PreparedRead& prepared = preparedRead();
    const std::lock_guard guard(prepared.lock);
    // A newer offer replaces one that no scan has taken yet.
    prepared.folder = folder;
    prepared.modules = std::move(modules);
}

void WidgetModules::scan()
{
    std::optional<std::shared_future<QList<Module>>> ahead;
    {
        PreparedRead& prepared = preparedRead();
        const std::lock_guard guard(prepared.lock);
        // The exchange empties the slot, so a second scan reads the disk again and sees files
        // added since. Folders are compared as text: a read offered for another spelling of the
        // path stays in the slot and is not used.
        if (prepared.modules && prepared.folder == m_folder)
            ahead = std::exchange(prepared.modules, std::nullopt);
    }
    // get() blocks until the other thread has finished reading. It runs after the lock is
    // released, so an offer made meanwhile does not have to wait.
    m_modules = ahead ? ahead->get() : readFolder(m_folder);
    if (m_modules.isEmpty())
        qCWarning(lcModules) << "No widget modules in" << m_folder << "; the strip shows placeholders";
}

QList<WidgetModules::Module> WidgetModules::readFolder(const QString& path)
{
    QList<Module> modules;
    const QDir folder(path);
    const QStringList files = folder.entryList({QStringLiteral("libtessarine_widgets_*.so")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QPluginLoader reader(folder.absoluteFilePath(file));
        const QJsonObject meta = reader.metaData();
        // A library without plug-in metadata gives an empty object, whose IID is an empty text,
        // and is skipped here too.
        if (meta.value(QLatin1String("IID")).toString() != QLatin1String(TESSARINE_WIDGET_MODULE_IID)) {
            qCWarning(lcModules) << "Skipping" << file << "(no widget module)";
            continue;
        }
        // A module is loaded without the toolkit's plug-in loader, which would read its file again:
        // the loader's own test is made here. Built against another major version of the toolkit, or a
        // newer one, it cannot run in this program.
        const int built = meta.value(QLatin1String("version")).toInt();
        // The version is packed one byte each for major, minor and patch: 0x060500 gives 6 from
        // the first shift and 5 from the second, so such a file passes on Qt 6.5 or 6.7 and is
        // skipped on 6.4. A missing version reads as 0 and fails the major test.
        if ((built >> 16) != QT_VERSION_MAJOR || ((built >> 8) & 0xff) > QLibraryInfo::version().minorVersion()) {
            qCWarning(lcModules) << "Skipping" << file << "(built for another version of Qt)";
            continue;
        }
        const QJsonObject own = meta.value(QLatin1String("MetaData")).toObject();
        Module module;
        module.path = reader.fileName();
        // libtessarine_widgets_clock.so becomes "clock". The queue and find() identify a module by
        // this name.
        module.name = QString(file).remove(QStringLiteral("libtessarine_widgets_")).remove(QStringLiteral(".so"));
        module.catalogue = settings::catalogueRowsFromMetadata(own);
        for (const settings::WidgetCatalogueRow& row : module.catalogue)
            module.widgets.append(row.id);
        module.paletteRows = textsOf(own.value(QLatin1String("paletteRows")));
        modules.append(module);
    }
    return modules;
}

bool WidgetModules::loadFor(const QString& widgetId)
{
    for (Module& module : m_modules) {
        // If two modules list the same kind, the first in the list is used and the other is not
        // tried.
        if (module.widgets.contains(widgetId))
            return load(module);
    }
    return false;
}

void WidgetModules::loadAll(settings::ModuleNeed need)
{
    for (Module& module : m_modules) {
        // The result is ignored, so a module that fails does not keep the rest from loading.
        if (need == settings::ModuleNeed::everything || !module.paletteRows.isEmpty())
            load(module);
    }
}

namespace {

std::mutex g_holdLock;
std::function<void(const QString&)>& mappingHold()
{
    static std::function<void(const QString&)> hold;
    return hold;
}

void holdMapping(const QString& name)
{
    std::function<void(const QString&)> hold;
    {
        const std::lock_guard guard(g_holdLock);
        // Copied under the lock and called outside it: a hold that waits would otherwise block
        // setMappingHold() and mappings on other threads.
        hold = mappingHold();
    }
    if (hold)
        hold(name);
}

} // namespace

void WidgetModules::setMappingHold(std::function<void(const QString& name)> hold)
{
    const std::lock_guard guard(g_holdLock);
    mappingHold() = std::move(hold);
}

void WidgetModules::loadInBackground(settings::ModuleNeed need, std::function<void()> arrived)
{
    bool waiting = false;
    for (Module& module : m_modules) {
        if (module.loaded || module.failed
            || (need == settings::ModuleNeed::paletteRows && module.paletteRows.isEmpty()))
            continue;
        // A module that is queued or being mapped also counts, so `arrived` is kept for it, but
        // its name is not queued twice.
        waiting = true;
        if (!module.queued) {
            module.queued = true;
            m_queue.append(module.name);
        }
    }
    if (!waiting)
        return;
    if (arrived)
        m_arrived.append(std::move(arrived));
    mapNext();
}

WidgetModules::Module* WidgetModules::find(const QString& name)
{
    for (Module& module : m_modules) {
        if (module.name == name)
            return &module;
    }
    return nullptr;
}

void WidgetModules::mapNext()
{
    if (m_mapping || m_queue.isEmpty())
        return;
    // The callbacks below carry the name instead of the pointer and look the entry up again on
    // arrival, because a scan() in between replaces the list.
    const QString name = m_queue.takeFirst();
    const Module* module = find(name);
    if (!module)
        return mapNext();
    m_mapping = true;
    // Mapping a module and binding its symbols is nearly all a load costs, and the GUI thread would
    // wait for it; registering it afterwards, here, finds it in memory. One module at a time, so the
    // workers stay free for everything else.
    platform::runInBackground(
        m_context.get(),
        [name, file = QFile::encodeName(module->path)] {
            holdMapping(name);
            if (!platform::workersStopping())
                ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        },
        [this, name] {
            // Cleared first, so a listener that asks for more can start the next mapping; the
            // mapNext() at the end then finds it under way and returns.
            m_mapping = false;
            if (Module* arrivedModule = find(name)) {
                arrivedModule->queued = false;
                // Set even when the worker's dlopen failed or was skipped: it only tells load()
                // not to run the hold again. load() opens the file itself and reports a failure.
                arrivedModule->mapped = true;
                load(*arrivedModule);
            }
            // Copied: a listener may ask for more.
            const QList<std::function<void()>> listeners = m_arrived;
            // Listeners stay while names are queued: with two modules waiting, one is called after
            // the first and after the second, then dropped. Clearing comes before the calls, so a
            // listener added during them is not lost.
            if (m_queue.isEmpty())
                m_arrived.clear();
            for (const std::function<void()>& listener : listeners)
                listener();
            mapNext();
        });
}

void WidgetModules::loadForInBackground(const QString& widgetId)
{
    for (Module& module : m_modules) {
        if (!module.widgets.contains(widgetId))
            continue;
        // A queued module will arrive anyway, and a failed one is not tried again.
        if (module.loaded || module.failed || module.queued)
            return;
        module.queued = true;
        m_queue.append(module.name);
        mapNext();
        return;
    }
}

void WidgetModules::loadLaunchEngines(const settings::WidgetSettingsStore& store)
{
    // Nothing waits for the engine: the tint follows whatever focus phase there is, and the engine's
    // day check runs from its registration.
    if (store.pomodoroDesktopTint())
        loadForInBackground(QStringLiteral("pomodoro"));
}

QStringList WidgetModules::loadedNames() const
{
    QStringList names;
    for (const Module& module : m_modules) {
        if (module.loaded)
            names.append(module.name);
    }
    return names;
}

bool WidgetModules::load(Module& module)
{
    // A failure is final: later calls return false without touching the file.
    if (module.loaded || module.failed)
        return module.loaded;
    // A module's registration may ask for its own kinds' views again; it is loading already.
    if (m_loading)
        return false;
    // Covers all modules, so a registration that asks for a kind of another module gets false as
    // well. Both ways out must clear it, or nothing would load afterwards.
    m_loading = true;
    QElapsedTimer timer;
    timer.start();
    // Symbols stay private to each module; modules share nothing but the kit they all link. A module
    // stays loaded for the life of the process.
    if (!module.mapped)
        holdMapping(module.name);
    // After a worker's mapping this finds the library in memory and only takes another reference.
    // RTLD_NOW makes a missing symbol fail here instead of at its first use.
    void* handle = ::dlopen(QFile::encodeName(module.path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    using MakeInstance = QObject* (*)();
    // This is the C function Qt's plug-in macro exports to return the root object. The cast gives
    // null when that object is not a WidgetModule.
    const auto make = handle ? reinterpret_cast<MakeInstance>(::dlsym(handle, "qt_plugin_instance")) : nullptr;
    auto* instance = make ? qobject_cast<settings::WidgetModule*>(make()) : nullptr;
    if (!instance) {
        // dlerror() is asked only when dlopen or dlsym failed; after a failed cast it would have
        // nothing to say about the cause.
        const char* error = handle && make ? "not a widget module" : ::dlerror();
        qCWarning(lcModules) << "Could not load the" << module.name << "widgets:" << (error ? error : "unknown error");
        module.failed = true;
        m_loading = false;
        return false;
    }
    settings::WidgetRegistrar registrar;
    instance->registerWidgets(registrar, m_services());
    // Set before m_apply, so code called from there that asks for this module again gets true.
    module.loaded = true;
    m_apply(registrar);
    m_loading = false;
    qCInfo(lcModules) << "Loaded the" << module.name << "widgets in" << timer.elapsed() << "ms";
    return true;
}

} // namespace tessarine::app
