/*
 * Finds the desktop entry that handles calendars and starts its program, falling back to the
 * folder the calendars are read from. openCalendarApplication drives the path:
 * defaultCalendarApplication yields an entry id, entryPath turns it into a file, entryValue reads
 * the Exec value, and execArguments splits that into a program and its arguments. A step that
 * yields nothing, or a program that does not start, leads to openCalendarsFolder. The functions
 * keep no state between calls, so the association lists and entries are read afresh each time, and
 * programs and URLs go out through CalendarOpeningServices.
 */
#include "platform/calendar/CalendarApplication.h"

#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/files/BoundedFile.h"
#include "platform/workspace/DesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessarine::platform {

namespace {

const QString kCalendarType = QStringLiteral("text/calendar");

// A desktop entry or an association list is a few kilobytes.
constexpr qint64 kMaxEntryBytes = 1024 * 1024;

// The value of `key` in group `group` of a desktop-entry style file.
std::optional<QString> entryValue(const QString& path, const QString& group, const QString& key)
{
    QFile file;
    // A file that cannot be opened gives the same answer as one without the key, so callers simply
    // move on to the next candidate.
    if (!openRegularFile(path, kMaxEntryBytes, file, QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Each header switches the flag anew. After "[Desktop Entry]", a line such as
            // "[Desktop Action new]" turns it off, so an action's Exec is not taken for the
            // application's.
            inGroup = line == u'[' + group + u']';
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The split is at the first '=', so "Exec=app --a=b" gives "app --a=b". The key must match
        // whole, which leaves out "Name[de]" when "Name" is asked for, and the first match wins.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

QStringList listValue(const QString& path, const QString& group, const QString& key)
{
    // A missing key becomes an empty list. Lists usually end in a semicolon, so
    // "a.desktop;b.desktop;" must give two items and not a third, empty one.
    return entryValue(path, group, key).value_or(QString()).split(u';', Qt::SkipEmptyParts);
}

std::optional<QString> entryPath(const QString& id, const QStringList& applicationFolders)
{
    for (const QString& folder : applicationFolders) {
        const QString path = folder + u'/' + id;
        // The order of the folders is the precedence: an entry in an earlier folder hides one with
        // the same id in a later folder.
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

// The desktop-entry string escapes (\s \n \t \r \\), applied before the Exec quoting rules.
QString unescapeEntryValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. An unknown escape keeps
        // both characters, because sequences such as \" belong to the quoting that execArguments
        // undoes next. Four backslashes inside quotes become two here and one there.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u's')
                out += u' ';
            else if (next == u'n')
                out += u'\n';
            else if (next == u't')
                out += u'\t';
            else if (next == u'r')
                out += u'\r';
            else if (next == u'\\')
                out += u'\\';
            else
                out += u'\\', out += next;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

CalendarOpeningServices CalendarOpeningServices::defaults()
{
    CalendarOpeningServices services;
    services.associationFolders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        // Appended after the config folders, so a mimeapps.list in a config folder is consulted
        // first.
        services.associationFolders.append(folder);
        services.applicationFolders.append(folder);
    }
    // The calendar program, else the folder of calendars, which says when nothing opens it either.
    services.startDetached = [](const QString& program, const QStringList& arguments) {
        return startQuietly(program, arguments);
    };
    services.openUrl = [](const QUrl& url) { openWithDesktopHandler(url); };
    return services;
}

std::optional<QString> defaultCalendarApplication(const CalendarOpeningServices& services)
{
    for (const QString& folder : services.associationFolders) {
        for (const QString& id : listValue(folder + QStringLiteral("/mimeapps.list"),
                                           QStringLiteral("Default Applications"), kCalendarType)) {
            // An association can outlive its application, so an id without an entry file is passed
            // over and the next one is tried.
            if (entryPath(id.trimmed(), services.applicationFolders))
                return id.trimmed();
        }
    }
    // Reached only when no association list named an installed entry. Sorting by name within each
    // folder keeps the choice the same from one call to the next.
    for (const QString& folder : services.applicationFolders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            if (listValue(dir.filePath(name), QStringLiteral("Desktop Entry"), QStringLiteral("MimeType"))
                    .contains(kCalendarType))
                return name;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> execArguments(const QString& exec)
{
    // This has to come first: the quoting rules below apply to the text as it stands after the
    // entry-level escapes are undone.
    const QString line = unescapeEntryValue(exec);
    QStringList arguments;
    QString current;
    // Kept apart from `current` being empty, since a field code or a pair of quotes begins an
    // argument without adding a character. For example, `app --new "My File" %U` gives app, --new
    // and My File.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < line.size()) {
                // Inside quotes a backslash makes the next character literal, so an escaped quote
                // does not close the argument.
                current += line[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'%' && i + 1 < line.size()) {
            // Field codes stand for files, URLs, the icon and so on: nothing is passed here.
            if (line[++i] == u'%')
                current += u'%';
        } else {
            current += c;
        }
    }
    // A quote left open makes the whole line invalid; guessing where the argument ends could start
    // the program with the wrong arguments.
    if (quoted)
        return std::nullopt;
    if (inArgument && !current.isEmpty())
        arguments.append(current);
    // A field code standing alone in the middle, as in "app %i --new", has left an empty string
    // behind, which the program would otherwise receive as an argument. Empty quoted arguments go
    // with it.
    arguments.removeAll(QString());
    if (arguments.isEmpty())
        return std::nullopt;
    return arguments;
}

void openCalendarApplication(const CalendarOpeningServices& services)
{
    if (const std::optional<QString> id = defaultCalendarApplication(services)) {
        const std::optional<QString> path = entryPath(*id, services.applicationFolders);
        const std::optional<QString> exec =
            path ? entryValue(*path, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")) : std::nullopt;
        if (exec) {
            if (const std::optional<QStringList> arguments = execArguments(*exec)) {
                // execArguments never returns an empty list, so first() is valid here. Only a
                // successful start returns; every other outcome falls through to the folder.
                if (services.startDetached(arguments->first(), arguments->mid(1)))
                    return;
            }
        }
    }
    openCalendarsFolder(services);
}

void openCalendarsFolder(const CalendarOpeningServices& services)
{
    const QString folder = programCalendarsFolder();
    // Creates missing parent folders too, and does nothing to a folder that is already there.
    QDir().mkpath(folder);
    services.openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tessarine::platform
