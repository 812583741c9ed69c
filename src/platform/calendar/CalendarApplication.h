#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessarine::platform {

// What opening the calendar reaches out to; the defaults are the desktop's.
struct CalendarOpeningServices {
    // Folders searched for mimeapps.list, in order of precedence (XDG config, then data/applications).
    QStringList associationFolders;
    // Folders holding desktop entries (XDG data/applications), user first.
    QStringList applicationFolders;
    // Starts a program with arguments, not waiting for it; false when it could not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // Hands a URL to the desktop.
    std::function<void(const QUrl& url)> openUrl;

    static CalendarOpeningServices defaults();
};

// The desktop entry id of the default application for calendars ("text/calendar"): the first of
// mimeapps.list's defaults whose entry exists, else the first application that lists the type in its
// entry.
std::optional<QString> defaultCalendarApplication(const CalendarOpeningServices& services);

// The arguments of a desktop entry's Exec line, quoting undone and field codes (%f, %U, ...) dropped;
// none for a line that does not parse. Never run through a shell.
std::optional<QStringList> execArguments(const QString& exec);

// Brings up the desktop's calendar application; without one (or when it does not start), the
// folder the calendars are read from.
void openCalendarApplication(const CalendarOpeningServices& services = CalendarOpeningServices::defaults());

// Opens the program's calendars folder (created when missing) in the file manager.
void openCalendarsFolder(const CalendarOpeningServices& services = CalendarOpeningServices::defaults());

} // namespace tessarine::platform
