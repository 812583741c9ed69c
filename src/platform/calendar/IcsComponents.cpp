#include "platform/calendar/IcsComponents.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <functional>
#include <set>

namespace tessarine::platform::ics {

namespace {

constexpr int kLocalZone = 0;
constexpr int kUtcZone = 1;
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// A repeating event whose rule would run past this many occurrences in one query stops there; no
// real calendar comes near it, and a malformed rule cannot hang the worker.
constexpr int kOccurrenceCap = 100'000;

std::optional<QString> textOf(const char* text)
{
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

std::optional<QString> propertyText(icalcomponent* component, icalproperty_kind kind)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    // libical keeps TEXT values unescaped and only writes "\," "\;" "\n" back when asked for the
    // value as a string, which is the file's form, not the user's.
    if (icalvalue* value = icalproperty_get_value(property); value && icalvalue_isa(value) == ICAL_TEXT_VALUE)
        return textOf(icalvalue_get_text(value));
    return textOf(icalproperty_get_value_as_string(property));
}

// The name a file declares for its text: a CHARSET parameter, as older exporters write it.
QByteArray declaredCharset(const QByteArray& text)
{
    static const QByteArray kKey = QByteArrayLiteral("CHARSET=");
    const qsizetype at = text.indexOf(kKey);
    if (at < 0)
        return {};
    qsizetype end = at + kKey.size();
    while (end < text.size() && text[end] != ':' && text[end] != ';' && text[end] != '\r' && text[end] != '\n')
        ++end;
    QByteArray name = text.mid(at + kKey.size(), end - at - kKey.size()).trimmed();
    if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
        name = name.mid(1, name.size() - 2);
    return name;
}

// Deeper than any calendar nests its components (a calendar holds an event, which holds an alarm). The
// parser builds the tree and frees it by recursion, one stack frame a level, so a file nesting hundreds
// of thousands of levels would end the program at every start; such a file is left out unparsed.
constexpr int kMaxComponentNesting = 64;

// How deep the components of `text` nest, as the parser will see them: lines unfolded, names in any
// case, the text ending at its first NUL. Counts from BEGIN and END lines only, never fewer levels than
// the parser makes; stops counting once past `stopAbove`.
int componentNesting(const QByteArray& text, int stopAbove)
{
    int depth = 0;
    int deepest = 0;
    char name[7] = {};
    int nameLength = 0;
    bool nameComplete = false;
    bool nameTooLong = false;
    char terminator = 0;
    const auto endLine = [&] {
        if (nameComplete && !nameTooLong) {
            const QByteArray lineName(name, nameLength);
            if (lineName.compare("BEGIN", Qt::CaseInsensitive) == 0)
                deepest = std::max(deepest, ++depth);
            else if (terminator == ':' && lineName.compare("END", Qt::CaseInsensitive) == 0 && depth > 0)
                --depth;
        }
        nameLength = 0;
        nameComplete = nameTooLong = false;
        terminator = 0;
    };
    const char* c = text.constData();
    const char* const end = c + text.size();
    for (; c != end && *c != '\0' && deepest <= stopAbove; ++c) {
        if (*c == '\r')
            continue;
        if (*c == '\n') {
            // A line that starts with a space or a tab goes on the one before it.
            if (c + 1 != end && (c[1] == ' ' || c[1] == '\t'))
                ++c;
            else
                endLine();
            continue;
        }
        if (nameComplete)
            continue;
        if (*c == ':' || *c == ';') {
            nameComplete = true;
            terminator = *c;
        } else if (nameLength < int(sizeof name) - 1) {
            name[nameLength++] = *c;
        } else {
            nameTooLong = true;
        }
    }
    endLine();
    return deepest;
}

} // namespace

Rule::Rule(const icalrecurrencetype& rule) : m_rule(rule)
{
    if (rule.rscale)
        m_rscale = QByteArray(rule.rscale).trimmed().toUpper();
    m_rule.rscale = nullptr;
    if (!icaltime_is_null_time(rule.until)) {
        m_untilIsUtc = icaltime_is_utc(rule.until);
        m_until = rule.until;
        m_until->zone = nullptr;
    }
    m_rule.until = icaltime_null_time();
}

icalrecurrencetype Rule::forIterator() const
{
    icalrecurrencetype rule = m_rule;
    // libical may change the letters' case in place; nothing here depends on it.
    rule.rscale = m_rscale.isEmpty() ? nullptr : const_cast<char*>(m_rscale.constData());
    return rule;
}

bool Rule::usesOtherScale() const
{
    return !m_rscale.isEmpty() && m_rscale.compare("GREGORIAN", Qt::CaseInsensitive) != 0;
}

namespace {

// A wall time as libical steps through a rule: its fields are the series' own wall clock, but libical
// does its calendar arithmetic in the start's zone, and in the system's zone for a floating time,
// where a clock change could move a wall time. In UTC nothing moves (and UTC's zone lives for good).
icaltimetype steppingTime(icaltimetype wall)
{
    wall.zone = wall.is_date ? nullptr : icaltimezone_get_utc_timezone();
    return wall;
}

// The system's zone a TZID names: an IANA name in any case ("Europe/Berlin", "europe/berlin"), one
// behind a producer's prefix ("/mozilla.org/20050126_1/Europe/Berlin"), or a Windows zone name
// ("W. Europe Standard Time").
std::optional<QTimeZone> systemZoneNamed(const QByteArray& tzid)
{
    static const QHash<QByteArray, QByteArray> kIanaByLowerCase = [] {
        QHash<QByteArray, QByteArray> ids;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
            ids.insert(id.toLower(), id);
        return ids;
    }();
    const QByteArray name = tzid.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    auto known = [&](const QByteArray& candidate) -> std::optional<QTimeZone> {
        const auto found = kIanaByLowerCase.constFind(candidate.toLower());
        if (found == kIanaByLowerCase.constEnd())
            return std::nullopt;
        const QTimeZone zone(*found);
        return zone.isValid() ? std::optional(zone) : std::nullopt;
    };
    if (auto zone = known(name))
        return zone;
    // Only an Area/Location tail counts, so a name that merely ends in "UTC" is not taken for it.
    for (qsizetype slash = name.indexOf('/'); slash >= 0; slash = name.indexOf('/', slash + 1)) {
        const QByteArray tail = name.mid(slash + 1);
        if (tail.contains('/')) {
            if (auto zone = known(tail))
                return zone;
        }
    }
    if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(name); !iana.isEmpty())
        return known(iana);
    return std::nullopt;
}

// Windows-1252 as browsers read it: Latin-1 but for 0x80-0x9F, where the typographic quotes, dashes,
// the euro sign and a few letters sit; the five bytes it leaves unassigned stay their C1 controls.
QByteArray windows1252ToUtf8(const QByteArray& text)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += (byte >= 0x80 && byte < 0xA0) ? QChar(kHigh[byte - 0x80]) : QChar(byte);
    }
    return out.toUtf8();
}

class FileReader {
public:
    explicit FileReader(ParsedFile& file) : m_file(file)
    {
        m_file.zones.push_back(Zone{Zone::Kind::local, nullptr, {}});
        m_file.zones.push_back(Zone{Zone::Kind::utc, nullptr, QTimeZone::utc()});
    }

    void readZones(icalcomponent* calendar)
    {
        for (icalcomponent* vtimezone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
             vtimezone; vtimezone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
            if (!tzid || !icalproperty_get_tzid(tzid))
                continue;
            const QByteArray name = QByteArray(icalproperty_get_tzid(tzid)).trimmed().toLower();
            if (m_definitions.contains(name))
                continue;
            Definition definition;
            for (icalproperty* p = icalcomponent_get_first_property(vtimezone, ICAL_X_PROPERTY); p;
                 p = icalcomponent_get_next_property(vtimezone, ICAL_X_PROPERTY)) {
                if (qstricmp(icalproperty_get_x_name(p), "X-LIC-LOCATION") == 0 && icalproperty_get_x(p))
                    definition.location = QByteArray(icalproperty_get_x(p)).trimmed();
            }
            icaltimezone* zone = icaltimezone_new();
            if (icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone))) {
                m_file.zones.push_back(Zone{Zone::Kind::defined, zone, {}});
                definition.index = int(m_file.zones.size()) - 1;
            } else {
                icaltimezone_free(zone, 1);
            }
            m_definitions.insert(name, definition);
        }
    }

    // X-WR-TIMEZONE, which web and phone calendars write: the zone their floating times are in.
    // Else a calendar that defines one zone alone lives there.
    void readCalendarZone(const std::vector<icalcomponent*>& calendars)
    {
        for (icalcomponent* calendar : calendars) {
            for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
                 p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
                if (qstricmp(icalproperty_get_x_name(p), "X-WR-TIMEZONE") != 0 || !icalproperty_get_x(p))
                    continue;
                if (const std::optional<QTimeZone> zone = systemZoneNamed(QByteArray(icalproperty_get_x(p)))) {
                    m_file.zones.push_back(Zone{Zone::Kind::system, nullptr, *zone});
                    m_floatingZone = m_file.calendarZone = int(m_file.zones.size()) - 1;
                    return;
                }
            }
        }
        if (m_definitions.size() == 1)
            m_file.calendarZone = zoneNamed(m_definitions.keys().first());
        if (m_file.calendarZone == kLocalZone)
            m_file.calendarZone = kUtcZone;
    }

    void readTitle(icalcomponent* calendar)
    {
        if (!m_file.title.isEmpty())
            return;
        for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
            if (qstrcmp(icalproperty_get_x_name(p), "X-WR-CALNAME") == 0 && icalproperty_get_x(p)) {
                m_file.title = QString::fromUtf8(icalproperty_get_x(p)).trimmed();
                return;
            }
        }
    }

    void readEvent(icalcomponent* vevent)
    {
        icalproperty* dtstart = icalcomponent_get_first_property(vevent, ICAL_DTSTART_PROPERTY);
        if (!dtstart || icaltime_is_null_time(icalproperty_get_dtstart(dtstart)))
            return; // nothing to place in a day
        EventRecord event;
        event.uid = propertyText(vevent, ICAL_UID_PROPERTY);
        event.summary = propertyText(vevent, ICAL_SUMMARY_PROPERTY);
        event.location = propertyText(vevent, ICAL_LOCATION_PROPERTY);
        if (const auto url = propertyText(vevent, ICAL_URL_PROPERTY)) {
            const QUrl parsed(url->trimmed(), QUrl::StrictMode);
            if (parsed.isValid() && !parsed.isEmpty())
                event.url = parsed;
        }
        event.start = timeOf(dtstart, icalproperty_get_dtstart(dtstart));
        event.startMs = instantOf(m_file, event.start);

        icalproperty* dtend = icalcomponent_get_first_property(vevent, ICAL_DTEND_PROPERTY);
        icalproperty* duration = icalcomponent_get_first_property(vevent, ICAL_DURATION_PROPERTY);
        if (dtend && !icaltime_is_null_time(icalproperty_get_dtend(dtend))) {
            const Time end = timeOf(dtend, icalproperty_get_dtend(dtend));
            if (event.start.isDate() && !end.isDate()) {
                // An all-day event that ends at a time: it takes in the day that time falls on,
                // unless the time is that day's midnight.
                QDate last = seriesDayOf(m_file, end);
                Time inDay = end;
                if (m_file.zones[end.zone].kind == Zone::Kind::utc) {
                    inDay.zone = m_file.calendarZone;
                    inDay.wall = wallTimeOf(m_file, inDay, instantOf(m_file, end));
                }
                if (inDay.wall.hour != 0 || inDay.wall.minute != 0 || inDay.wall.second != 0)
                    last = last.addDays(1);
                event.endMs = last.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
            } else {
                event.endMs = instantOf(m_file, end);
            }
        } else if (duration) {
            Time end = event.start;
            end.wall = icaltime_add(event.start.wall, icalproperty_get_duration(duration));
            event.endMs = instantOf(m_file, end);
        } else if (event.start.isDate()) {
            icaldurationtype oneDay = icaldurationtype_null_duration();
            oneDay.days = 1;
            Time end = event.start;
            end.wall = icaltime_add(event.start.wall, oneDay);
            event.endMs = instantOf(m_file, end);
        } else {
            event.endMs = event.startMs;
        }
        event.endMs = std::max(event.endMs, event.startMs);

        for (icalproperty* p = icalcomponent_get_first_property(vevent, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(vevent, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq != ICAL_NO_RECURRENCE)
                event.rrules.emplace_back(rule);
        }
        for (const Rule& rule : event.rrules) {
            if (rule.usesOtherScale() && !canStep(rule, event.start)) {
                // Showing only some dates of a birthday in another calendar would put it on days
                // it does not fall on: the whole series stays out, and the log says why.
                m_file.problems.append(
                    QStringLiteral("a series in the %1 calendar scale is not shown (%2): "
                                   "this system cannot step through that scale")
                        .arg(QString::fromUtf8(rule.rscale()).toUpper(),
                             event.summary.value_or(event.uid.value_or(QStringLiteral("untitled")))));
                return;
            }
        }
        for (icalproperty* p = icalcomponent_get_first_property(vevent, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(vevent, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            if (!icaltime_is_null_time(value.period.start)) {
                const Time start = timeOf(p, value.period.start);
                std::optional<qint64> endMs;
                if (!icaltime_is_null_time(value.period.end)) {
                    endMs = instantOf(m_file, timeOf(p, value.period.end));
                } else if (!icaldurationtype_is_null_duration(value.period.duration)) {
                    Time end = start;
                    end.wall = icaltime_add(start.wall, value.period.duration);
                    endMs = instantOf(m_file, end);
                }
                event.rdates.push_back({start, endMs});
            } else if (!icaltime_is_null_time(value.time)) {
                event.rdates.push_back({timeOf(p, value.time), std::nullopt});
            }
        }
        for (icalproperty* p = icalcomponent_get_first_property(vevent, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(vevent, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype value = icalproperty_get_exdate(p);
            if (!icaltime_is_null_time(value))
                event.exdates.push_back(timeOf(p, value));
        }
        if (icalproperty* p = icalcomponent_get_first_property(vevent, ICAL_RECURRENCEID_PROPERTY)) {
            const icaltimetype value = icalproperty_get_recurrenceid(p);
            if (!icaltime_is_null_time(value))
                event.recurrenceId = timeOf(p, value);
        }
        if (icalproperty* p = icalcomponent_get_first_property(vevent, ICAL_SEQUENCE_PROPERTY))
            event.sequence = icalproperty_get_sequence(p);
        for (const icalproperty_kind kind : {ICAL_LASTMODIFIED_PROPERTY, ICAL_DTSTAMP_PROPERTY}) {
            icalproperty* p = icalcomponent_get_first_property(vevent, kind);
            const icaltimetype value = !p                                   ? icaltime_null_time()
                                       : kind == ICAL_LASTMODIFIED_PROPERTY ? icalproperty_get_lastmodified(p)
                                                                            : icalproperty_get_dtstamp(p);
            if (!icaltime_is_null_time(value)) {
                event.modifiedMs = instantOf(m_file, timeOf(p, value));
                break;
            }
        }
        m_file.events.push_back(std::move(event));
    }

    void readTodo(icalcomponent* vtodo)
    {
        const std::optional<QString> uid = propertyText(vtodo, ICAL_UID_PROPERTY);
        if (!uid || uid->isEmpty())
            return; // a task without an identifier could never be ticked off
        icalproperty* status = icalcomponent_get_first_property(vtodo, ICAL_STATUS_PROPERTY);
        const icalproperty_status state = status ? icalproperty_get_status(status) : ICAL_STATUS_NONE;
        if (state == ICAL_STATUS_COMPLETED || state == ICAL_STATUS_CANCELLED
            || icalcomponent_get_first_property(vtodo, ICAL_COMPLETED_PROPERTY))
            return;
        // One occurrence of a repeating task moved or changed on its own: the series stands for it.
        if (icalcomponent_get_first_property(vtodo, ICAL_RECURRENCEID_PROPERTY))
            return;
        TodoRecord todo;
        todo.uid = *uid;
        todo.summary = propertyText(vtodo, ICAL_SUMMARY_PROPERTY);
        if (icalproperty* created = icalcomponent_get_first_property(vtodo, ICAL_CREATED_PROPERTY)) {
            const icaltimetype value = icalproperty_get_created(created);
            if (!icaltime_is_null_time(value))
                todo.created = QDateTime::fromMSecsSinceEpoch(instantOf(m_file, timeOf(created, value)));
        }
        if (icalproperty* p = icalcomponent_get_first_property(vtodo, ICAL_DTSTART_PROPERTY);
            p && !icaltime_is_null_time(icalproperty_get_dtstart(p)))
            todo.start = timeOf(p, icalproperty_get_dtstart(p));
        if (icalproperty* p = icalcomponent_get_first_property(vtodo, ICAL_DUE_PROPERTY);
            p && !icaltime_is_null_time(icalproperty_get_due(p)))
            todo.due = timeOf(p, icalproperty_get_due(p));
        for (icalproperty* p = icalcomponent_get_first_property(vtodo, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(vtodo, ICAL_RRULE_PROPERTY))
            todo.rrules.emplace_back(icalproperty_get_rrule(p));
        for (icalproperty* p = icalcomponent_get_first_property(vtodo, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(vtodo, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            const icaltimetype at = icaltime_is_null_time(value.period.start) ? value.time : value.period.start;
            if (!icaltime_is_null_time(at))
                todo.rdates.push_back(timeOf(p, at));
        }
        for (icalproperty* p = icalcomponent_get_first_property(vtodo, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(vtodo, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype value = icalproperty_get_exdate(p);
            if (!icaltime_is_null_time(value))
                todo.exdates.push_back(timeOf(p, value));
        }
        m_file.openTodos.push_back(std::move(todo));
    }

private:
    Time timeOf(icalproperty* property, icaltimetype value)
    {
        Time time;
        time.wall = value;
        // The zone libical attached may belong to the calendar being read, which is freed once the
        // file is read: the zone is kept as an index instead.
        time.wall.zone = nullptr;
        if (value.is_date) {
            time.zone = kLocalZone;
        } else if (icaltime_is_utc(value)) {
            time.zone = kUtcZone;
        } else if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
            time.zone = zoneNamed(QByteArray(icalparameter_get_tzid(tzid)));
        } else {
            time.zone = m_floatingZone;
        }
        return time;
    }

    static bool canStep(const Rule& rule, const Time& start)
    {
        if (!icalrecurrencetype_rscale_is_supported())
            return false;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule.forIterator(), steppingTime(start.wall));
        if (!iterator)
            return false;
        icalrecur_iterator_free(iterator);
        return true;
    }

    // A zone the system's database knows is preferred to the file's own definition, which public
    // feeds often cut down to a few years or to the current rules: the TZID itself in any case, an
    // IANA name behind a producer's prefix, a Windows zone name, or the location the definition
    // names. Else the file's definition, then local time.
    int zoneNamed(const QByteArray& tzid)
    {
        if (tzid.trimmed().isEmpty())
            return kLocalZone;
        if (auto found = m_zoneByTzid.constFind(tzid); found != m_zoneByTzid.constEnd())
            return *found;
        const auto definition = m_definitions.constFind(tzid.trimmed().toLower());
        std::optional<QTimeZone> system = systemZoneNamed(tzid);
        if (!system && definition != m_definitions.constEnd() && !definition->location.isEmpty())
            system = systemZoneNamed(definition->location);
        int index = kLocalZone;
        if (system) {
            m_file.zones.push_back(Zone{Zone::Kind::system, nullptr, *system});
            index = int(m_file.zones.size()) - 1;
        } else if (definition != m_definitions.constEnd() && definition->index >= 0) {
            index = definition->index;
        }
        m_zoneByTzid.insert(tzid, index);
        return index;
    }

    struct Definition {
        int index = -1; // into ParsedFile::zones; none when libical could not read it
        QByteArray location;
    };

    ParsedFile& m_file;
    int m_floatingZone = kLocalZone;
    QHash<QByteArray, int> m_zoneByTzid;
    // The file's VTIMEZONEs by their TZID in lower case.
    QHash<QByteArray, Definition> m_definitions;
};

} // namespace

icaltimetype wallTimeOf(const ParsedFile& file, const Time& like, qint64 ms)
{
    const Zone& zone = file.zones[like.zone];
    icaltimetype wall = like.wall;
    if (zone.kind == Zone::Kind::defined) {
        wall = icaltime_from_timet_with_zone(static_cast<time_t>(ms / 1000), like.wall.is_date, zone.defined);
        wall.zone = nullptr;
        return wall;
    }
    QDateTime at;
    switch (zone.kind) {
    case Zone::Kind::utc:
        at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        break;
    case Zone::Kind::system:
        at = QDateTime::fromMSecsSinceEpoch(ms, zone.system);
        break;
    default:
        at = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        break;
    }
    wall.year = at.date().year();
    wall.month = at.date().month();
    wall.day = at.date().day();
    if (!wall.is_date) {
        wall.hour = at.time().hour();
        wall.minute = at.time().minute();
        wall.second = at.time().second();
    }
    return wall;
}

namespace {

// Whether an occurrence (its wall time in the series' zone, and its instant) comes no later than
// the rule's end. A UTC end is an instant, so the last occurrence holds in every zone; a date end
// takes in the whole of that day; a floating end is a wall time of the series' own zone.
bool withinUntil(const ParsedFile& file, const Rule& rule, const icaltimetype& wall, qint64 startMs)
{
    const std::optional<icaltimetype> until = rule.until();
    if (!until)
        return true;
    if (until->is_date || wall.is_date) {
        // A UTC end of an all-day series is the midnight that starts its last day where the calendar
        // lives (so programs on Windows write it).
        const QDate last = rule.untilIsUtc() && !until->is_date ? seriesDayOf(file, Time{*until, kUtcZone})
                                                                : QDate(until->year, until->month, until->day);
        return QDate(wall.year, wall.month, wall.day) <= last;
    }
    if (rule.untilIsUtc()) {
        const QDateTime end(QDate(until->year, until->month, until->day),
                            QTime(until->hour, until->minute, std::min(until->second, 59)), Qt::UTC);
        return startMs <= end.toMSecsSinceEpoch();
    }
    icaltimetype floating = wall;
    floating.zone = nullptr;
    return icaltime_compare(floating, *until) <= 0;
}

bool overlaps(qint64 start, qint64 end, qint64 windowStart, qint64 windowEnd)
{
    if (start >= windowEnd)
        return false;
    // An event without length counts when it begins inside the window.
    return end > windowStart || (end == start && start >= windowStart);
}

CalendarEvent occurrence(const EventRecord& event, const QString& calendarIdentifier, qint64 startMs, qint64 endMs,
                         qint64 originalStartMs)
{
    CalendarEvent out;
    out.eventIdentifier = event.uid;
    out.title = event.summary;
    out.startDate = QDateTime::fromMSecsSinceEpoch(startMs, Qt::LocalTime);
    out.endDate = QDateTime::fromMSecsSinceEpoch(endMs, Qt::LocalTime);
    // Compared, never shown: kept in UTC, which costs no zone lookup.
    out.occurrenceDate = QDateTime::fromMSecsSinceEpoch(originalStartMs, Qt::UTC);
    if (event.modifiedMs != 0)
        out.lastModifiedDate = QDateTime::fromMSecsSinceEpoch(event.modifiedMs, Qt::UTC);
    out.url = event.url;
    out.location = event.location;
    out.calendarIdentifier = calendarIdentifier;
    out.isAllDay = event.start.isDate();
    return out;
}

// The occurrences of a series that entries of their own replace (RECURRENCE-ID): by instant, and
// for an all-day series by day.
struct Overrides {
    std::set<qint64> instants;
    std::set<QDate> days;
};

// Where an entry stood in its series: its RECURRENCE-ID (for an all-day series, that day's local
// midnight, however the producer wrote it), else its own start.
qint64 originalStartOf(const ParsedFile& file, const EventRecord& event)
{
    if (!event.recurrenceId)
        return event.startMs;
    if (event.start.isDate())
        return seriesDayOf(file, *event.recurrenceId).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    return instantOf(file, *event.recurrenceId);
}

class SeriesExpander {
public:
    SeriesExpander(const ParsedFile& file, const EventRecord& event, const Overrides* overridden, qint64 windowStart,
                   qint64 windowEnd)
        : m_file(file), m_event(event), m_overridden(overridden), m_windowStart(windowStart), m_windowEnd(windowEnd)
    {
        m_durationMs = event.endMs - event.startMs;
        if (event.start.isDate()) {
            const QDate first = QDateTime::fromMSecsSinceEpoch(event.startMs, Qt::LocalTime).date();
            m_allDayDays =
                std::max<qint64>(first.daysTo(QDateTime::fromMSecsSinceEpoch(event.endMs, Qt::LocalTime).date()), 0);
        }
        for (const Time& exdate : event.exdates) {
            // An all-day series leaves out days, however the day is written (programs on Windows
            // write the midnight of their own zone).
            if (event.start.isDate())
                m_excludedDates.insert(seriesDayOf(file, exdate));
            else if (exdate.isDate())
                m_excludedDates.insert(QDate(exdate.wall.year, exdate.wall.month, exdate.wall.day));
            else
                m_excluded.insert(instantOf(file, exdate));
        }
    }

    void expand(const QString& calendarIdentifier, QList<CalendarEvent>& out)
    {
        m_calendarIdentifier = &calendarIdentifier;
        m_out = &out;
        // The first occurrence is the event's own start, whether or not its rule would produce it.
        add(m_event.startMs, m_event.endMs);
        for (const Rule& rule : m_event.rrules)
            expandRule(rule);
        for (const EventRecord::Extra& extra : m_event.rdates) {
            const qint64 start = instantOf(m_file, extra.start);
            add(start, extra.endMs.value_or(endFor(start)));
        }
    }

private:
    qint64 endFor(qint64 start) const
    {
        if (!m_event.start.isDate())
            return start + m_durationMs;
        const QDate day = QDateTime::fromMSecsSinceEpoch(start, Qt::LocalTime).date();
        return day.addDays(m_allDayDays).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    }

    void expandRule(const Rule& rule)
    {
        const icalrecurrencetype fields = rule.forIterator();
        icalrecur_iterator* iterator = icalrecur_iterator_new(fields, steppingTime(m_event.start.wall));
        if (!iterator)
            return;
        // Jump close to the window instead of walking every occurrence since the first; the margin
        // covers the occurrence's own length and a clock change. A rule with a count must be walked.
        const qint64 jumpMs = m_windowStart - std::max<qint64>(m_durationMs, 0) - 2 * kDayMs;
        if (fields.count == 0 && jumpMs > m_event.startMs) {
            if (!icalrecur_iterator_set_start(iterator, steppingTime(wallTimeOf(m_file, m_event.start, jumpMs)))) {
                icalrecur_iterator_free(iterator);
                iterator = icalrecur_iterator_new(fields, steppingTime(m_event.start.wall));
                if (!iterator)
                    return;
            }
        }
        for (int n = 0; n < kOccurrenceCap; ++n) {
            icaltimetype next = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(next))
                break;
            Time time = m_event.start;
            time.wall = next;
            time.wall.zone = nullptr;
            const qint64 start = instantOf(m_file, time);
            if (start >= m_windowEnd || !withinUntil(m_file, rule, time.wall, start))
                break;
            add(start, endFor(start));
        }
        icalrecur_iterator_free(iterator);
    }

    void add(qint64 start, qint64 end)
    {
        if (!m_seen.insert(start).second)
            return;
        if (m_excluded.contains(start) || (m_overridden && m_overridden->instants.contains(start)))
            return;
        const bool daysLeftOut = m_event.start.isDate() && m_overridden && !m_overridden->days.empty();
        if (!m_excludedDates.empty() || daysLeftOut) {
            // The local day of an instant costs a time-zone lookup: only when some day is left out.
            const QDate day = QDateTime::fromMSecsSinceEpoch(start, Qt::LocalTime).date();
            if (m_excludedDates.contains(day) || (daysLeftOut && m_overridden->days.contains(day)))
                return;
        }
        if (overlaps(start, end, m_windowStart, m_windowEnd))
            m_out->append(occurrence(m_event, *m_calendarIdentifier, start, end, start));
    }

    const ParsedFile& m_file;
    const EventRecord& m_event;
    const Overrides* m_overridden;
    qint64 m_windowStart;
    qint64 m_windowEnd;
    qint64 m_durationMs = 0;
    qint64 m_allDayDays = 0;
    std::set<qint64> m_excluded;
    std::set<QDate> m_excludedDates;
    std::set<qint64> m_seen;
    const QString* m_calendarIdentifier = nullptr;
    QList<CalendarEvent>* m_out = nullptr;
};

} // namespace

ParsedFile::~ParsedFile()
{
    for (const Zone& zone : zones) {
        if (zone.defined)
            icaltimezone_free(zone.defined, 1);
    }
}

QByteArray calendarTextAsUtf8(const QByteArray& raw)
{
    // Programs on Windows save "Unicode" text as UTF-16 with a byte-order mark; some leave the mark out.
    const auto utf16 = [](QStringDecoder::Encoding encoding, const QByteArray& bytes) {
        QStringDecoder decoder(encoding);
        const QString text = decoder.decode(bytes);
        return text.toUtf8();
    };
    if (raw.startsWith("\xFF\xFE"))
        return utf16(QStringDecoder::Utf16LE, raw.mid(2));
    if (raw.startsWith("\xFE\xFF"))
        return utf16(QStringDecoder::Utf16BE, raw.mid(2));
    if (raw.startsWith(QByteArray("B\0E\0G\0", 6)))
        return utf16(QStringDecoder::Utf16LE, raw);
    if (raw.startsWith(QByteArray("\0B\0E\0G", 6)))
        return utf16(QStringDecoder::Utf16BE, raw);
    QByteArray text = raw.startsWith("\xEF\xBB\xBF") ? raw.mid(3) : raw;
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(utf8.decode(text));
        if (!utf8.hasError())
            return text;
    }
    // Not UTF-8: the charset the file names when Qt knows it, else Windows-1252, which is what such
    // files mostly are (and which reads Latin-1 text the same, but for C1 controls no title holds).
    const QByteArray declared = declaredCharset(text);
    if (!declared.isEmpty()) {
        QStringDecoder named(declared.constData());
        if (named.isValid()) {
            const QString decoded = named.decode(text);
            if (!named.hasError())
                return decoded.toUtf8();
        }
    }
    return windows1252ToUtf8(text);
}

std::unique_ptr<ParsedFile> parseCalendar(const QByteArray& raw, const QString& fallbackTitle)
{
    icalerror_set_errors_are_fatal(0);
    auto file = std::make_unique<ParsedFile>();
    const QByteArray text = calendarTextAsUtf8(raw);
    if (componentNesting(text, kMaxComponentNesting) > kMaxComponentNesting) {
        file->problems.append(QStringLiteral("its components nest more than %1 levels deep, which no calendar does")
                                  .arg(kMaxComponentNesting));
        return file;
    }
    icalcomponent* root = icalparser_parse_string(text.constData());
    icalerror_clear_errno();
    if (!root)
        return file;
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root);
    } else if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    if (!calendars.empty()) {
        file->readable = true;
        FileReader reader(*file);
        for (icalcomponent* calendar : calendars) {
            reader.readTitle(calendar);
            reader.readZones(calendar);
        }
        reader.readCalendarZone(calendars);
        for (icalcomponent* calendar : calendars) {
            for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
                 c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
                reader.readEvent(c);
            for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); c;
                 c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT))
                reader.readTodo(c);
        }
        if (file->title.isEmpty())
            file->title = fallbackTitle;
    }
    icalcomponent_free(root);
    return file;
}

qint64 instantOf(const ParsedFile& file, const Time& time)
{
    const icaltimetype& wall = time.wall;
    const QDate date(wall.year, wall.month, wall.day);
    if (wall.is_date)
        return date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    const QTime clock(wall.hour, wall.minute, std::min(wall.second, 59));
    const Zone& zone = file.zones[time.zone];
    switch (zone.kind) {
    case Zone::Kind::utc:
        return QDateTime(date, clock, Qt::UTC).toMSecsSinceEpoch();
    case Zone::Kind::system:
        return QDateTime(date, clock, zone.system).toMSecsSinceEpoch();
    case Zone::Kind::defined: {
        icaltimetype local = wall;
        local.zone = nullptr;
        return static_cast<qint64>(icaltime_as_timet_with_zone(local, zone.defined)) * 1000;
    }
    case Zone::Kind::local:
        break;
    }
    return QDateTime(date, clock, Qt::LocalTime).toMSecsSinceEpoch();
}

void appendOccurrences(const ParsedFile& file, const QString& calendarIdentifier, qint64 startMs, qint64 endMs,
                       QList<CalendarEvent>& out, const QSet<QString>& hiddenUids)
{
    // Occurrences that an entry of their own replaces (RECURRENCE-ID), by event; of two entries for
    // one occurrence, the newer.
    std::map<QString, Overrides> overridden;
    std::map<std::pair<QString, qint64>, const EventRecord*> newest;
    for (const EventRecord& event : file.events) {
        if (!event.recurrenceId || !event.uid)
            continue;
        const qint64 instant = instantOf(file, *event.recurrenceId);
        overridden[*event.uid].instants.insert(instant);
        overridden[*event.uid].days.insert(seriesDayOf(file, *event.recurrenceId));
        const EventRecord*& kept = newest[{*event.uid, instant}];
        if (!kept || !kept->isNewerThan(event))
            kept = &event;
    }
    for (const EventRecord& event : file.events) {
        if (event.uid && hiddenUids.contains(*event.uid))
            continue;
        if (event.recurrenceId && event.uid && newest[{*event.uid, instantOf(file, *event.recurrenceId)}] != &event)
            continue;
        if (!event.isSeries() || event.recurrenceId) {
            if (overlaps(event.startMs, event.endMs, startMs, endMs))
                out.append(
                    occurrence(event, calendarIdentifier, event.startMs, event.endMs, originalStartOf(file, event)));
            continue;
        }
        const Overrides* skip = nullptr;
        if (event.uid) {
            if (auto found = overridden.find(*event.uid); found != overridden.end())
                skip = &found->second;
        }
        SeriesExpander(file, event, skip, startMs, endMs).expand(calendarIdentifier, out);
    }
}

QDate seriesDayOf(const ParsedFile& file, const Time& time)
{
    const icaltimetype& wall = time.wall;
    if (time.isDate() || file.zones[time.zone].kind != Zone::Kind::utc)
        return QDate(wall.year, wall.month, wall.day);
    Time inCalendarZone = time;
    inCalendarZone.zone = file.calendarZone;
    const icaltimetype day = wallTimeOf(file, inCalendarZone, instantOf(file, time));
    return QDate(day.year, day.month, day.day);
}

QByteArray icsValueOf(const Time& time)
{
    const icaltimetype& wall = time.wall;
    QByteArray out = QByteArray::number(wall.year).rightJustified(4, '0')
                     + QByteArray::number(wall.month).rightJustified(2, '0')
                     + QByteArray::number(wall.day).rightJustified(2, '0');
    if (wall.is_date)
        return out;
    out += 'T' + QByteArray::number(wall.hour).rightJustified(2, '0')
           + QByteArray::number(wall.minute).rightJustified(2, '0')
           + QByteArray::number(wall.second).rightJustified(2, '0');
    if (time.zone == kUtcZone)
        out += 'Z';
    return out;
}

std::optional<TaskStep> nextTaskStep(const ParsedFile& file, const TodoRecord& task)
{
    const std::optional<Time> anchor = task.start ? task.start : task.due;
    if (!anchor || !task.isSeries())
        return std::nullopt;
    const qint64 anchorMs = instantOf(file, *anchor);
    std::set<qint64> excluded;
    std::set<QDate> excludedDates;
    for (const Time& exdate : task.exdates) {
        if (exdate.isDate() && !anchor->isDate())
            excludedDates.insert(QDate(exdate.wall.year, exdate.wall.month, exdate.wall.day));
        else
            excluded.insert(instantOf(file, exdate));
    }
    const auto isExcluded = [&](const Time& time, qint64 ms) {
        return excluded.contains(ms)
               || (!excludedDates.empty()
                   && excludedDates.contains(QDate(time.wall.year, time.wall.month, time.wall.day)));
    };

    // Walks one rule from the anchor, handing each of its occurrences to `visit` until it says stop.
    const auto walk = [&](const Rule& rule, const std::function<bool(const Time&, qint64)>& visit) {
        if (rule.fields().freq == ICAL_NO_RECURRENCE)
            return;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule.forIterator(), steppingTime(anchor->wall));
        if (!iterator)
            return;
        for (int n = 0; n < kOccurrenceCap; ++n) {
            Time time = *anchor;
            time.wall = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(time.wall))
                break;
            time.wall.zone = nullptr;
            const qint64 ms = instantOf(file, time);
            if (!withinUntil(file, rule, time.wall, ms) || !visit(time, ms))
                break;
        }
        icalrecur_iterator_free(iterator);
    };

    std::optional<std::pair<qint64, Time>> next;
    const auto offer = [&](const Time& time, qint64 ms) {
        if (ms > anchorMs && !isExcluded(time, ms) && (!next || ms < next->first))
            next = std::pair(ms, time);
    };
    for (const Rule& rule : task.rrules) {
        walk(rule, [&](const Time& time, qint64 ms) {
            if (ms <= anchorMs || isExcluded(time, ms))
                return true;
            offer(time, ms);
            return false;
        });
    }
    for (const Time& rdate : task.rdates) {
        Time time = rdate;
        if (time.isDate() != anchor->isDate())
            continue; // an extra date of another kind than the series' has no place in it
        offer(time, instantOf(file, time));
    }
    if (!next)
        return std::nullopt;

    TaskStep step;
    const qint64 nextMs = next->first;
    Time nextTime = next->second;
    if (nextTime.zone != anchor->zone)
        nextTime.wall = wallTimeOf(file, *anchor, nextMs), nextTime.zone = anchor->zone;
    if (task.start) {
        step.start = nextTime;
        if (task.due) {
            // The due time keeps its distance from the start.
            Time due = *task.due;
            if (due.isDate() && nextTime.isDate()) {
                const QDate from(task.start->wall.year, task.start->wall.month, task.start->wall.day);
                const QDate to(due.wall.year, due.wall.month, due.wall.day);
                const QDate moved =
                    QDate(nextTime.wall.year, nextTime.wall.month, nextTime.wall.day).addDays(from.daysTo(to));
                due.wall.year = moved.year(), due.wall.month = moved.month(), due.wall.day = moved.day();
            } else {
                due.wall = wallTimeOf(file, due, nextMs + (instantOf(file, due) - anchorMs));
            }
            step.due = due;
        }
    } else {
        step.due = nextTime;
    }
    for (const Rule& rule : task.rrules) {
        int passed = 0;
        walk(rule, [&](const Time&, qint64 ms) {
            if (ms >= nextMs)
                return false;
            ++passed;
            return true;
        });
        step.passedOccurrences.push_back(passed);
    }
    return step;
}

} // namespace tessarine::platform::ics
