#pragma once

#include "platform/symbols/StartSymbols.h"

#include <QString>
#include <QStringList>

#include <future>

namespace tessarine::platform {
class BackgroundLoad;
}

namespace tessarine::app {

// Loading a widget module maps its libraries and resolves them, most of what showing a strip of
// several kinds costs. The modules the strip needed before its first paint last time are loaded again
// on a thread of their own from the first line of the program, while the toolkit connects to the
// display; the strip's own load of them then finds them in memory. A wrong or stale list costs only
// that work: what the strip shows still comes from its own loads.
class StartModulePreload {
public:
    // The list kept from the last start: module names as the module folder's files carry them. Lines
    // that are no module name are left out; a list of more than a few kilobytes is not read.
    static QStringList readList(const QString& file);
    static bool writeList(const QString& file, const QStringList& names);
    // Where the list is kept: the program's cache folder.
    static QString listFile();

    // Starts, on a thread of its own, loading the toolkit's X11 plug-ins, reading the metadata of the
    // modules in `moduleFolder` (the strip's scan takes it from there), the symbols the strip drew before
    // its first paint last time (the symbol map takes them), then fontconfig's configuration, then
    // loading the listed modules and the toolkit plug-in that draws the symbols of the first paint, and,
    // once the application exists, the toolkit's font database; none of it is waited for.
    // Called on the thread that makes the application, before anything else reaches the toolkit.
    static void start(const QString& moduleFolder, const QStringList& names);
    // Waits, two seconds at most, until the thread has loaded the toolkit's own plug-ins. The application
    // is made right after: made before they are in memory, it would map them on this thread itself, at
    // the same cost, racing the thread that was started to take that cost off it.
    static void waitForToolkitLoads();
    // The application object exists: the thread's last step, building the toolkit's font database,
    // needs it.
    static void applicationMade();
    // Ends the thread's work after its current step and waits for it. The process may not leave while
    // the thread reads files or loads code: leaving runs the destructors of what it is using.
    static void finish();
    // Finishes the thread when it goes out of scope: for main(), whatever way it returns.
    struct FinishOnLeaving {
        FinishOnLeaving() = default;
        FinishOnLeaving(const FinishOnLeaving&) = delete;
        FinishOnLeaving& operator=(const FinishOnLeaving&) = delete;
        ~FinishOnLeaving() { finish(); }
    };
    // The toolkit's SVG icon engine, mapped on a worker; for an SVG icon made on the GUI thread before the
    // start's own thread may have mapped it. Its file, empty when the toolkit has none.
    static platform::BackgroundLoad& svgIconEngine();
    static QByteArray svgIconEngineFile();
    // Keeps `names` for the next start when they differ from the list read at this start; the file is
    // written off the GUI thread.
    static void remember(const QStringList& names);

private:
    static QStringList& readAtStart();
    // The start thread's step that reads the symbols kept from the last start.
    static void prepareSymbols(std::promise<platform::StartSymbolSet>& symbols, const QString& file);
};

} // namespace tessarine::app
