#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessarine::platform {

// Whether the program may read the user's calendars or tasks. The raw values are the original
// platform's, which the calendar store logs. A source that exists and is readable counts as full
// access; the other states exist so a test double can drive every path of the stores above.
enum class CalendarAuthorizationStatus {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    fullAccess = 3,
    writeOnly = 4,
};

QString toString(CalendarAuthorizationStatus status);

// One calendar: a source of events (an .ics file).
struct CalendarInfo {
    QString calendarIdentifier;
    QString title;

    friend bool operator==(const CalendarInfo&, const CalendarInfo&) = default;
};

// One occurrence of an event. Every occurrence of a repeating event keeps the event's identifier.
// Times are in the local time zone; an all-day event spans whole local days, its end exclusive.
struct CalendarEvent {
    std::optional<QString> eventIdentifier;
    std::optional<QString> title;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    // Where the occurrence stood in its series before it was moved (RECURRENCE-ID); for an event that
    // does not repeat, its own start. With the identifier it names one occurrence.
    std::optional<QDateTime> occurrenceDate;
    // When the event was last changed, where its calendar says.
    std::optional<QDateTime> lastModifiedDate;
    std::optional<QUrl> url;
    std::optional<QString> location;
    std::optional<QString> calendarIdentifier;
    bool isAllDay = false;

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

// One open task.
struct Reminder {
    QString calendarItemIdentifier;
    std::optional<QString> title;
    std::optional<QDateTime> creationDate;
    // When the open occurrence is due (its DUE, else its DTSTART); a whole day when `allDay`.
    std::optional<QDateTime> dueDate = std::nullopt;
    bool allDay = false;
    // The task repeats: completing it moves the series on to its next occurrence.
    bool repeats = false;

    friend bool operator==(const Reminder&, const Reminder&) = default;
};

// A calendar file the program does not read, and why, in words that follow "left out: " (its
// components nest too deep, it holds no calendar, it is too large).
struct CalendarFileLeftOut {
    QString path;
    QString reason;

    friend bool operator==(const CalendarFileLeftOut&, const CalendarFileLeftOut&) = default;
};

// How marking a task completed ended.
enum class ReminderCompletion {
    completed,
    // No task has that identifier (it was deleted, or names something else).
    notFound,
    // The task was found but its file could not be replaced; it stays open.
    saveFailed,
};

} // namespace tessarine::platform
