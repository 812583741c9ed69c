#include "platform/calendar/IcsComponents.h"

#include <QHash>
#include <QStringDecoder>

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

class FileReader {
public:
    explicit FileReader(ParsedFile& file) : m_file(file)
    {
        m_file.zones.push_back(Zone{Zone::Kind::local, nullptr, {}});
        m_file.zones.push_back(Zone{Zone::Kind::utc, nullptr, QTimeZone::utc()});
    }

    void readZones(icalcomponent* calendar)
    {
        for (icalcomponent* vtimezone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); vtimezone;
             vtimezone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
            if (!tzid || !icalproperty_get_tzid(tzid))
                continue;
            const QByteArray name(icalproperty_get_tzid(tzid));
            if (m_zoneByTzid.contains(name))
                continue;
            icaltimezone* zone = icaltimezone_new();
            if (!icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone))) {
                icaltimezone_free(zone, 1);
                continue;
            }
            m_file.zones.push_back(Zone{Zone::Kind::defined, zone, {}});
            m_zoneByTzid.insert(name, int(m_file.zones.size()) - 1);
        }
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
            event.endMs = instantOf(m_file, timeOf(dtend, icalproperty_get_dtend(dtend)));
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
                m_file.problems.append(QStringLiteral("a series in the %1 calendar scale is not shown (%2): "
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
        }
        return time;
    }

    static bool canStep(const Rule& rule, const Time& start)
    {
        if (!icalrecurrencetype_rscale_is_supported())
            return false;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule.forIterator(), start.wall);
        if (!iterator)
            return false;
        icalrecur_iterator_free(iterator);
        return true;
    }

    // The file's own definition first, then the system's zone of that name; an unknown name is
    // read as local time.
    int zoneNamed(const QByteArray& tzid)
    {
        if (tzid.isEmpty())
            return kLocalZone;
        if (auto found = m_zoneByTzid.constFind(tzid); found != m_zoneByTzid.constEnd())
            return *found;
        int index = kLocalZone;
        const QTimeZone system(tzid);
        if (system.isValid()) {
            m_file.zones.push_back(Zone{Zone::Kind::system, nullptr, system});
            index = int(m_file.zones.size()) - 1;
        }
        m_zoneByTzid.insert(tzid, index);
        return index;
    }

    ParsedFile& m_file;
    QHash<QByteArray, int> m_zoneByTzid;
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
bool withinUntil(const Rule& rule, const icaltimetype& wall, qint64 startMs)
{
    const std::optional<icaltimetype> until = rule.until();
    if (!until)
        return true;
    if (until->is_date || wall.is_date) {
        const QDate last(until->year, until->month, until->day);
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

CalendarEvent occurrence(const EventRecord& event, const QString& calendarIdentifier, qint64 startMs, qint64 endMs)
{
    CalendarEvent out;
    out.eventIdentifier = event.uid;
    out.title = event.summary;
    out.startDate = QDateTime::fromMSecsSinceEpoch(startMs, Qt::LocalTime);
    out.endDate = QDateTime::fromMSecsSinceEpoch(endMs, Qt::LocalTime);
    out.url = event.url;
    out.location = event.location;
    out.calendarIdentifier = calendarIdentifier;
    out.isAllDay = event.start.isDate();
    return out;
}

class SeriesExpander {
public:
    SeriesExpander(const ParsedFile& file, const EventRecord& event, const std::set<qint64>* overridden,
                   qint64 windowStart, qint64 windowEnd)
        : m_file(file), m_event(event), m_overridden(overridden), m_windowStart(windowStart), m_windowEnd(windowEnd)
    {
        m_durationMs = event.endMs - event.startMs;
        if (event.start.isDate()) {
            const QDate first = QDateTime::fromMSecsSinceEpoch(event.startMs, Qt::LocalTime).date();
            m_allDayDays = std::max<qint64>(first.daysTo(QDateTime::fromMSecsSinceEpoch(event.endMs, Qt::LocalTime).date()), 0);
        }
        for (const Time& exdate : event.exdates) {
            if (exdate.isDate() && !event.start.isDate())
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
        icalrecur_iterator* iterator = icalrecur_iterator_new(fields, m_event.start.wall);
        if (!iterator)
            return;
        // Jump close to the window instead of walking every occurrence since the first; the margin
        // covers the occurrence's own length and a clock change. A rule with a count must be walked.
        const qint64 jumpMs = m_windowStart - std::max<qint64>(m_durationMs, 0) - 2 * kDayMs;
        if (fields.count == 0 && jumpMs > m_event.startMs) {
            if (!icalrecur_iterator_set_start(iterator, wallTimeOf(m_file, m_event.start, jumpMs))) {
                icalrecur_iterator_free(iterator);
                iterator = icalrecur_iterator_new(fields, m_event.start.wall);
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
            if (start >= m_windowEnd || !withinUntil(rule, time.wall, start))
                break;
            add(start, endFor(start));
        }
        icalrecur_iterator_free(iterator);
    }


    void add(qint64 start, qint64 end)
    {
        if (!m_seen.insert(start).second)
            return;
        if (m_excluded.contains(start) || (m_overridden && m_overridden->contains(start)))
            return;
        if (!m_excludedDates.empty()
            && m_excludedDates.contains(QDateTime::fromMSecsSinceEpoch(start, Qt::LocalTime).date()))
            return;
        if (overlaps(start, end, m_windowStart, m_windowEnd))
            m_out->append(occurrence(m_event, *m_calendarIdentifier, start, end));
    }

    const ParsedFile& m_file;
    const EventRecord& m_event;
    const std::set<qint64>* m_overridden;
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
    QByteArray text = raw.startsWith("\xEF\xBB\xBF") ? raw.mid(3) : raw;
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(utf8.decode(text));
        if (!utf8.hasError())
            return text;
    }
    // Not UTF-8: the charset the file names when Qt knows it, else Latin-1, which every byte sequence
    // decodes as and which is what such files mostly are.
    const QByteArray declared = declaredCharset(text);
    if (!declared.isEmpty()) {
        QStringDecoder named(declared.constData());
        if (named.isValid()) {
            const QString decoded = named.decode(text);
            if (!named.hasError())
                return decoded.toUtf8();
        }
    }
    return QString::fromLatin1(text).toUtf8();
}

std::unique_ptr<ParsedFile> parseCalendar(const QByteArray& raw, const QString& fallbackTitle)
{
    icalerror_set_errors_are_fatal(0);
    auto file = std::make_unique<ParsedFile>();
    const QByteArray text = calendarTextAsUtf8(raw);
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
                       QList<CalendarEvent>& out)
{
    // Occurrences that an entry of their own replaces (RECURRENCE-ID), by event.
    std::map<QString, std::set<qint64>> overridden;
    for (const EventRecord& event : file.events) {
        if (event.recurrenceId && event.uid)
            overridden[*event.uid].insert(instantOf(file, *event.recurrenceId));
    }
    for (const EventRecord& event : file.events) {
        if (!event.isSeries() || event.recurrenceId) {
            if (overlaps(event.startMs, event.endMs, startMs, endMs))
                out.append(occurrence(event, calendarIdentifier, event.startMs, event.endMs));
            continue;
        }
        const std::set<qint64>* skip = nullptr;
        if (event.uid) {
            if (auto found = overridden.find(*event.uid); found != overridden.end())
                skip = &found->second;
        }
        SeriesExpander(file, event, skip, startMs, endMs).expand(calendarIdentifier, out);
    }
}

QByteArray icsValueOf(const Time& time)
{
    const icaltimetype& wall = time.wall;
    QByteArray out = QByteArray::number(wall.year).rightJustified(4, '0') + QByteArray::number(wall.month).rightJustified(2, '0')
                     + QByteArray::number(wall.day).rightJustified(2, '0');
    if (wall.is_date)
        return out;
    out += 'T' + QByteArray::number(wall.hour).rightJustified(2, '0') + QByteArray::number(wall.minute).rightJustified(2, '0')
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
               || (!excludedDates.empty() && excludedDates.contains(QDate(time.wall.year, time.wall.month, time.wall.day)));
    };

    // Walks one rule from the anchor, handing each of its occurrences to `visit` until it says stop.
    const auto walk = [&](const Rule& rule, const std::function<bool(const Time&, qint64)>& visit) {
        if (rule.fields().freq == ICAL_NO_RECURRENCE)
            return;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule.forIterator(), anchor->wall);
        if (!iterator)
            return;
        for (int n = 0; n < kOccurrenceCap; ++n) {
            Time time = *anchor;
            time.wall = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(time.wall))
                break;
            time.wall.zone = nullptr;
            const qint64 ms = instantOf(file, time);
            if (!withinUntil(rule, time.wall, ms) || !visit(time, ms))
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
                const QDate moved = QDate(nextTime.wall.year, nextTime.wall.month, nextTime.wall.day).addDays(from.daysTo(to));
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
