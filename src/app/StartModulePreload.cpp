#include "app/StartModulePreload.h"

#include "app/WidgetModules.h"
#include "platform/files/BoundedFile.h"
#include "platform/paths/AppPaths.h"
#include "platform/symbols/StartSymbols.h"
#include "platform/work/BackgroundLoad.h"
#include "platform/work/WorkerPool.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <future>
#include <mutex>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace tessarine::app {

namespace {

constexpr qint64 kLongestList = 4096;

struct PreloadThread {
    std::thread thread;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::condition_variable wake;
    bool applicationMade = false;
    // The toolkit's own plug-ins are in memory (or their loads are over).
    bool toolkitLoaded = false;

    // True once the application exists, false when the thread is to stop first.
    bool waitForApplication()
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return applicationMade || stop; });
        return !stop;
    }
};

// The toolkit's font database (every font the system has, and the fallbacks of the program's font)
// is built the first time text is measured; it is shared by all threads, so measuring the
// application font here builds it before the strip measures its texts.
void buildFontDatabaseAhead()
{
    QFontMetricsF(QGuiApplication::font()).horizontalAdvance(QStringLiteral("0:00"));
}

// Made once and never destroyed: the thread may still use the flag while the process leaves.
PreloadThread& preloadThread()
{
    static auto* running = new PreloadThread;
    return *running;
}

// The toolkit's own plug-ins that making the application loads on X11: the platform plug-in with its
// libraries, the compose input method and the cursor library. Loaded first on the start's thread, they
// are in memory when the application asks for them; loaded by both at once, each load would wait for
// the other's.
QList<QByteArray> toolkitLoadsAhead()
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    platform = platform.left(platform.indexOf(';')).left(platform.indexOf(':')).trimmed();
    if (!platform.isEmpty() && platform != "xcb")
        return {};
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    QList<QByteArray> files;
    const QString xcb = plugins + QStringLiteral("/platforms/libqxcb.so");
    if (!QFileInfo(xcb).isFile())
        return {};
    files.append(QFile::encodeName(xcb));
    const QByteArray inputMethod = qgetenv("QT_IM_MODULE");
    const QString compose = plugins + QStringLiteral("/platforminputcontexts/libcomposeplatforminputcontextplugin.so");
    if ((inputMethod.isEmpty() || inputMethod == "compose") && QFileInfo(compose).isFile())
        files.append(QFile::encodeName(compose));
    files.append(QByteArrayLiteral("libXcursor.so.1"));
    return files;
}

bool isModuleName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9]{0,31}$"));
    return pattern.match(name).hasMatch();
}

QString moduleFile(const QString& folder, const QString& name)
{
    return folder + QStringLiteral("/libtessarine_widgets_") + name + QStringLiteral(".so");
}

} // namespace

QString StartModulePreload::listFile()
{
    return platform::AppPaths::cachesDir() + QStringLiteral("/start-modules");
}

QStringList StartModulePreload::readList(const QString& file)
{
    // A FIFO or a device under the name must not hold the start, nor a huge file slow it.
    const auto content = platform::readRegularFile(file, kLongestList);
    if (!content)
        return {};
    QStringList names;
    for (const QByteArray& line : content->split('\n')) {
        const QString name = QString::fromLatin1(line.trimmed());
        if (isModuleName(name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

bool StartModulePreload::writeList(const QString& file, const QStringList& names)
{
    if (!platform::AppPaths::ensurePrivateDirectory(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile output(file);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    for (const QString& name : names) {
        if (isModuleName(name))
            output.write(name.toLatin1() + '\n');
    }
    return output.commit();
}

QStringList& StartModulePreload::readAtStart()
{
    static QStringList names;
    return names;
}

void StartModulePreload::start(const QString& moduleFolder, const QStringList& names)
{
    readAtStart() = names;
    if (moduleFolder.isEmpty())
        return;
    // A start made again in one process begins once the last one's reading has ended: the futures it
    // offers below must be the ones its own thread fulfils.
    PreloadThread& preload = preloadThread();
    if (preload.thread.joinable()) {
        finish();
        preload.stop = false;
    }
    // The toolkit takes the first thread that asks for its thread data as its main thread. The thread
    // started below reaches the toolkit while loading it; asked here first, the caller is that thread.
    QThread::currentThread();
    {
        std::lock_guard lock(preload.mutex);
        preload.toolkitLoaded = false;
    }
    // The modules' metadata is read on the same thread, first: the program reads it early at every start.
    auto metadata = std::make_shared<std::promise<QList<WidgetModules::Module>>>();
    WidgetModules::offerPreparedRead(moduleFolder, metadata->get_future().share());
    QList<QByteArray> files;
    for (const QString& name : names) {
        if (isModuleName(name))
            files.append(QFile::encodeName(moduleFile(moduleFolder, name)));
    }
    // Widgets draw their symbols from the icon theme's SVG files, and so do the program's icon and, on a
    // first start, the configure window: the toolkit's SVG icon engine is needed early at every start.
    const QByteArray svgIcons = svgIconEngineFile();
    const bool textAhead = !files.isEmpty();
    if (!svgIcons.isEmpty())
        files.append(svgIcons);
    // The symbols the strip drew before its first paint last time, for its views to tint instead of
    // asking the icon theme; this start's own are kept for the next.
    const QString symbolsFile = platform::StartSymbols::file();
    auto symbols = std::make_shared<std::promise<platform::StartSymbolSet>>();
    platform::StartSymbols::offerPrepared(symbols->get_future().share());
    platform::StartSymbols::rememberInto(symbolsFile);
    preload.thread = std::thread([toolkit = toolkitLoadsAhead(), files = std::move(files), metadata, moduleFolder,
                                  symbols, symbolsFile, textAhead, &stop = preload.stop] {
        for (const QByteArray& file : toolkit)
            ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        {
            std::lock_guard lock(preloadThread().mutex);
            preloadThread().toolkitLoaded = true;
        }
        preloadThread().wake.notify_all();
        metadata->set_value(WidgetModules::readFolder(moduleFolder));
        prepareSymbols(*symbols, symbolsFile);
        if (stop)
            return;
        // The toolkit's font database starts from fontconfig's configuration and font caches the first
        // time the strip measures text; loading them here takes that off the GUI thread. Fontconfig
        // keeps one default configuration for the process, made once whichever thread asks first. A
        // strip with no widgets measures no text before its first paint: there the reading (files mapped
        // while the toolkit starts) would only slow the GUI thread down.
        if (textAhead)
            FcInit();
        for (const QByteArray& file : files) {
            if (stop)
                return;
            // Every symbol is bound here, not at its first call on the GUI thread; the module stays
            // loaded for the life of the process, as the strip's own load keeps it.
            ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        }
        if (textAhead && preloadThread().waitForApplication())
            buildFontDatabaseAhead();
    });
}

QByteArray StartModulePreload::svgIconEngineFile()
{
    const QString file = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/iconengines/libqsvgicon.so");
    return QFileInfo(file).isFile() ? QFile::encodeName(file) : QByteArray();
}

platform::BackgroundLoad& StartModulePreload::svgIconEngine()
{
    // Made once and kept, as the library is.
    static auto* load = new platform::BackgroundLoad([file = svgIconEngineFile()] {
        if (!file.isEmpty())
            ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    });
    return *load;
}

void StartModulePreload::applicationMade()
{
    PreloadThread& preload = preloadThread();
    {
        std::lock_guard lock(preload.mutex);
        preload.applicationMade = true;
    }
    preload.wake.notify_all();
}

void StartModulePreload::waitForToolkitLoads()
{
    PreloadThread& preload = preloadThread();
    if (!preload.thread.joinable())
        return;
    std::unique_lock lock(preload.mutex);
    preload.wake.wait_for(lock, std::chrono::seconds(2), [&] { return preload.toolkitLoaded || preload.stop; });
}

void StartModulePreload::finish()
{
    PreloadThread& preload = preloadThread();
    {
        std::lock_guard lock(preload.mutex);
        preload.stop = true;
    }
    preload.wake.notify_all();
    if (preload.thread.joinable())
        preload.thread.join();
}

void StartModulePreload::prepareSymbols(std::promise<platform::StartSymbolSet>& symbols, const QString& file)
{
    symbols.set_value(platform::StartSymbols::read(file));
}

void StartModulePreload::remember(const QStringList& names)
{
    if (names == readAtStart())
        return;
    readAtStart() = names;
    platform::workerPool().start([file = listFile(), names] { writeList(file, names); });
}

} // namespace tessarine::app
