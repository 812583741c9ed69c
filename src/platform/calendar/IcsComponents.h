#pragma once

// Internal to the .ics backend: one calendar file read into plain records, and the expansion of its
// events into occurrences. Everything here runs on the backend's worker thread.

#include "platform/calendar/CalendarTypes.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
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

// A wall time and where it lives. The wall time never points at a libical zone (its `zone` is null):
// those belong to the parsed text, which is gone once the file is read.
struct Time {
    icaltimetype wall = icaltime_null_time();
    int zone = 0; // index into ParsedFile::zones
    bool isDate() const { return wall.is_date != 0; }
};

// A recurrence rule that owns what libical's struct only points at: the calendar scale (RSCALE) lives
// in the property it was read from, which is freed with the rest of the text. The end of the rule
// (UNTIL) is kept apart as a Time, so it is compared as an instant, not as a wall time.
class Rule {
public:
    explicit Rule(const icalrecurrencetype& rule);

    // The rule to hand to libical, valid while this Rule lives; without UNTIL.
    icalrecurrencetype forIterator() const;
    const icalrecurrencetype& fields() const { return m_rule; }
    const QByteArray& rscale() const { return m_rscale; }
    // A calendar scale other than the Gregorian one (RFC 7529), such as CHINESE or HEBREW.
    bool usesOtherScale() const;
    // The last moment the rule may produce: a wall time (a date, or a floating time, read in the
    // series' own zone) or, when `untilIsUtc`, a UTC time.
    std::optional<icaltimetype> until() const { return m_until; }
    bool untilIsUtc() const { return m_untilIsUtc; }

private:
    icalrecurrencetype m_rule;
    QByteArray m_rscale;
    std::optional<icaltimetype> m_until;
    bool m_untilIsUtc = false;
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
    std::vector<Rule> rrules;
    struct Extra {
        Time start;
        std::optional<qint64> endMs; // an RDATE period's own end
    };
    std::vector<Extra> rdates;
    std::vector<Time> exdates;
    std::optional<Time> recurrenceId;
    // Which copy of an event is the newer: its SEQUENCE, then its LAST-MODIFIED (else DTSTAMP).
    int sequence = 0;
    qint64 modifiedMs = 0;

    bool isSeries() const { return !rrules.empty() || !rdates.empty(); }
    bool isNewerThan(const EventRecord& other) const
    {
        return sequence != other.sequence ? sequence > other.sequence : modifiedMs > other.modifiedMs;
    }
};

struct TodoRecord {
    QString uid;
    std::optional<QString> summary;
    std::optional<QDateTime> created;
    // When the task repeats: its dates and its rules. Every RRULE of the task is here, in the file's
    // order, also one libical cannot use (its frequency then none).
    std::optional<Time> start;
    std::optional<Time> due;
    std::vector<Rule> rrules;
    std::vector<Time> rdates;
    std::vector<Time> exdates;

    bool isSeries() const { return !rrules.empty() || !rdates.empty(); }
};

// Where a repeating task moves once its current occurrence is done.
struct TaskStep {
    // The next occurrence: its start (DTSTART), and its due time (DUE), each in its own zone. A task
    // that repeats from its due time alone has no start.
    std::optional<Time> start;
    std::optional<Time> due;
    // For each RRULE of the task, in order: how many of its occurrences the task leaves behind, which
    // its COUNT loses.
    std::vector<int> passedOccurrences;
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
    // Where the calendar says it lives (X-WR-TIMEZONE, else its only VTIMEZONE): the zone whose days a
    // UTC time on an all-day series falls on. UTC when it says nothing.
    int calendarZone = 1;
    std::vector<EventRecord> events;
    // Open tasks only.
    std::vector<TodoRecord> openTodos;
    // What could not be shown, one line each, for the log.
    QStringList problems;
};

// The text of an .ics file as UTF-8: UTF-16 with or without a byte-order mark, UTF-8 as it is (a
// byte-order mark dropped), else decoded with the charset it declares, else as Windows-1252.
QByteArray calendarTextAsUtf8(const QByteArray& raw);

// Reads the text of one .ics file. `fallbackTitle` names the calendar when the file gives no name.
std::unique_ptr<ParsedFile> parseCalendar(const QByteArray& text, const QString& fallbackTitle);

// The milliseconds since 1970 of a wall time in its zone. Dates are local midnight.
qint64 instantOf(const ParsedFile& file, const Time& time);

// The occurrence of a repeating task after its current one (its DTSTART, else its DUE), or none when
// the series ends there.
std::optional<TaskStep> nextTaskStep(const ParsedFile& file, const TodoRecord& task);

// A wall time as an .ics value: "20260120", "20260120T090000", or "20260120T080000Z" in UTC.
QByteArray icsValueOf(const Time& time);

// The wall time of an instant in the zone of `like`, with its kind (date or date-time).
icaltimetype wallTimeOf(const ParsedFile& file, const Time& like, qint64 ms);

// The day a time names on an all-day series: a date as it is, a UTC time in the calendar's own zone,
// any other time as its wall clock reads.
QDate seriesDayOf(const ParsedFile& file, const Time& time);

// Appends the occurrences of the file's events that overlap [startMs, endMs), leaving out the events
// whose UID is in `hiddenUids` (a newer copy of them is listed from another calendar). Of two
// entries for one occurrence, the newer is listed.
void appendOccurrences(const ParsedFile& file, const QString& calendarIdentifier, qint64 startMs, qint64 endMs,
                       QList<CalendarEvent>& out, const QSet<QString>& hiddenUids = {});

} // namespace tessarine::platform::ics
