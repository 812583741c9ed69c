/*
 * Resolves the active X11 window to an application record by way of desktop entry files.
 * frontmostApplication gets the active window, answers at once when it belongs to this process,
 * and otherwise passes the window's class to frontmostApplicationFor. That looks for an entry with
 * desktopEntryForWindowClass and fills the record from the file found. No result is kept between
 * calls, so the X server is asked and the entry files are read anew.
 */
#include "app/DesktopEntries.h"

#include "platform/paths/AppPaths.h"
#include "platform/x11/X11Connection.h"

#include <xcb/xcb_icccm.h>

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace tessarine::app {

namespace {

// Reads a key of the [Desktop Entry] group; localised variants ("Name[de]") are not this key.
QString desktopEntryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Another group's header, such as "[Desktop Action new-window]", switches matching off
            // again, so an action's Name is not taken for the program's.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        // The first '=' splits the line, so "Exec=env A=1 app" gives "env A=1 app". No '=' (-1) or
        // an empty key (0) skips the line.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

std::optional<QString> desktopEntryForWindowClass(const QString& wmClass, const QStringList& dirs)
{
    // An entry without StartupWMClass reads as empty, so an empty class would match the first such
    // file.
    if (wmClass.isEmpty())
        return std::nullopt;
    for (const QString& dir : dirs) {
        const QFileInfoList entries = QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
        for (const QFileInfo& entry : entries) {
            if (entry.completeBaseName().compare(wmClass, Qt::CaseInsensitive) == 0)
                return entry.absoluteFilePath();
        }
        // This pass opens the files, so it runs only once no file name in the folder matched. A
        // StartupWMClass match here still beats a file name match in a later folder, and unlike
        // the first pass it is case-sensitive.
        for (const QFileInfo& entry : entries) {
            if (desktopEntryValue(entry.absoluteFilePath(), QStringLiteral("StartupWMClass")) == wmClass)
                return entry.absoluteFilePath();
        }
    }
    return std::nullopt;
}

FrontmostApplication frontmostApplicationFor(const QString& wmClass, const QStringList& dirs)
{
    FrontmostApplication app;
    if (const auto path = desktopEntryForWindowClass(wmClass, dirs)) {
        app.bundlePath = *path;
        app.bundleIdentifier = QFileInfo(*path).completeBaseName();
        app.localizedName = desktopEntryValue(*path, QStringLiteral("Name"));
    } else {
        app.localizedName = wmClass;
    }
    return app;
}

std::optional<FrontmostApplication> frontmostApplication(const QStringList& dirs)
{
    platform::X11Connection* x = platform::X11Connection::forApplication();
    if (!x)
        return std::nullopt;
    xcb_window_t active = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(x->ewmh(), xcb_ewmh_get_active_window(x->ewmh(), x->screenNumber()), &active,
                                          nullptr)
        || active == XCB_NONE)
        return std::nullopt;
    uint32_t pid = 0;
    // A window that does not state its process id fails this test and goes on to be matched by
    // class.
    if (xcb_ewmh_get_wm_pid_reply(x->ewmh(), xcb_ewmh_get_wm_pid(x->ewmh(), active), &pid, nullptr)
        && pid == static_cast<uint32_t>(QCoreApplication::applicationPid())) {
        FrontmostApplication own;
        own.localizedName = QCoreApplication::applicationName();
        own.bundleIdentifier = platform::AppPaths::appId();
        return own;
    }
    QString wmClass;
    xcb_icccm_get_wm_class_reply_t classReply;
    if (xcb_icccm_get_wm_class_reply(x->connection(), xcb_icccm_get_wm_class(x->connection(), active), &classReply,
                                     nullptr)) {
        // The class name points into the reply, so it is copied to a QString before the wipe frees
        // it.
        wmClass = QString::fromLocal8Bit(classReply.class_name);
        xcb_icccm_get_wm_class_reply_wipe(&classReply);
    }
    if (wmClass.isEmpty())
        return std::nullopt;
    return frontmostApplicationFor(wmClass, dirs);
}

QStringList applicationDirs()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

} // namespace tessarine::app
