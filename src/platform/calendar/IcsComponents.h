#pragma once

// Internal to the .ics backend: one calendar file read into plain records, and the expansion of its
// events into occurrences. Everything here runs on the backend's worker thread.

#include "platform/calendar/CalendarTypes.h"

#include <QByteArray>
#include <QTimeZone>

#include <libical/ical.h>

#include <map>
#include <memory>
#include <vector>

namespace tessarine::platform::ics {

// Where a wall time lives: the local zone (floating times and dates), UTC, a zone the file defines
// in a VTIMEZONE, or a zone of the system's database.
struct Zone {
    enum class Kind { local, utc, defined, system } kind = Kind::local;
    icaltimezone* defined = nullptr;
    QTimeZone system;
};

struct Time {
    icaltimetype wall = icaltime_null_time();
    int zone = 0; // index into ParsedFile::zones
    bool isDate() const { return wall.is_date != 0; }
};

struct EventRecord {
    std::optional<QString> uid;
    std::optional<QString> summary;
    std::optional<QString> location;
    std::optional<QUrl> url;
    Time start;
    // Milliseconds since 1970 of the start and end, worked out once when the file was read.
    qint64 startMs = 0;
    qint64 endMs = 0;
    std::vector<icalrecurrencetype> rrules;
    struct Extra {
        Time start;
        std::optional<qint64> endMs; // an RDATE period's own end
    };
    std::vector<Extra> rdates;
    std::vector<Time> exdates;
    std::optional<Time> recurrenceId;

    bool isSeries() const { return !rrules.empty() || !rdates.empty(); }
};

struct TodoRecord {
    QString uid;
    std::optional<QString> summary;
    std::optional<QDateTime> created;
};

struct ParsedFile {
    ParsedFile() = default;
    ~ParsedFile();
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    // False when the file held no calendar at all.
    bool readable = false;
    QString title;
    std::vector<Zone> zones; // [0] local, [1] UTC, then the rest
    std::vector<EventRecord> events;
    // Open tasks only.
    std::vector<TodoRecord> openTodos;
};

// The text of an .ics file as UTF-8: as it is when it already is UTF-8 (a byte-order mark dropped),
// else decoded with the charset it declares, else as Latin-1.
QByteArray calendarTextAsUtf8(const QByteArray& raw);

// Reads the text of one .ics file. `fallbackTitle` names the calendar when the file gives no name.
std::unique_ptr<ParsedFile> parseCalendar(const QByteArray& text, const QString& fallbackTitle);

// The milliseconds since 1970 of a wall time in its zone. Dates are local midnight.
qint64 instantOf(const ParsedFile& file, const Time& time);

// Appends the occurrences of the file's events that overlap [startMs, endMs).
void appendOccurrences(const ParsedFile& file, const QString& calendarIdentifier, qint64 startMs, qint64 endMs,
                       QList<CalendarEvent>& out);

} // namespace tessarine::platform::ics
