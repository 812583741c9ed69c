/*
 * Edits the to-do items of an iCalendar text while leaving untouched lines byte for byte as they
 * were. A Document splits the text into physical lines, joins folded ones into content lines and
 * groups those into blocks. Edits only mark physical lines as dropped, replaced or followed by new
 * ones; the parsed lines stay as read, and render() applies the marks at the end. Both public
 * functions find the task by UID, give none when it is absent, then mark and render. Finishing one
 * occurrence also builds a completed record, placed in the same text or in a calendar of its own.
 */
#include "platform/calendar/IcsTaskEditing.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <vector>

namespace tessarine::platform::ics {

namespace {

// One content line, which may be folded over several physical lines.
struct ContentLine {
    int first = 0; // index of its first physical line
    int last = 0;  // index of its last physical line
    // Trimmed and in upper case, so lookups can compare it directly. Empty for a blank line.
    QByteArray name;
    QByteArray head; // the name and its parameters, as written
    // Still escaped, as in the file; empty when the line has no colon outside quotes.
    QByteArray value;
};

// Splitting at '\n' leaves the '\r' of a CRLF file on each physical line.
QByteArray withoutLineEnd(const QByteArray& line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

ContentLine parseContentLine(const QList<QByteArray>& physical, int first, int last)
{
    QByteArray unfolded = withoutLineEnd(physical[first]);
    // Only the one space or tab that marks the fold goes; further blanks belong to the value.
    for (int i = first + 1; i <= last; ++i)
        unfolded += withoutLineEnd(physical[i]).mid(1);
    ContentLine line{first, last, {}, {}, {}};
    // The name ends at the first ';' or ':'; the value starts after the first ':' outside quotes.
    int nameEnd = -1;
    // A quoted parameter may hold ':' or ';'. In DTSTART;X="a:b":20260120 the quoted colon is
    // passed over, so the value is 20260120.
    bool quoted = false;
    for (int i = 0; i < unfolded.size(); ++i) {
        const char c = unfolded[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ';' || c == ':') && nameEnd < 0) {
            nameEnd = i;
        }
        if (!quoted && c == ':') {
            // nameEnd is set here at the latest by this same colon, in the test just above.
            line.name = unfolded.left(nameEnd).trimmed().toUpper();
            line.head = unfolded.left(i);
            line.value = unfolded.mid(i + 1);
            return line;
        }
    }
    line.name = unfolded.trimmed().toUpper();
    line.head = unfolded;
    return line;
}

// Turns \n and \N into a line break and lets any other escaped character stand for itself, so "\,"
// gives a comma. A lone backslash at the end stays. Working on bytes before decoding is sound
// because no byte of a multi-byte UTF-8 sequence equals a backslash.
QString unescapedText(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return QString::fromUtf8(out).trimmed();
}

// A line longer than 75 octets folded as RFC 5545 asks, never inside a UTF-8 sequence.
QByteArray folded(const QByteArray& line, const QByteArray& lineEnd)
{
    constexpr int kLimit = 75;
    if (line.size() <= kLimit)
        return line;
    QByteArray out;
    int at = 0;
    int room = kLimit;
    // A line of 200 octets is cut at 75 and 149, which leaves 51 for the last piece.
    while (line.size() - at > room) {
        int cut = at + room;
        // Bytes of the form 10xxxxxx continue a character, so the cut steps back to where one
        // starts. The bound at + 1 keeps every piece at least one byte long, so the loop ends even
        // on bytes that are not UTF-8.
        while (cut > at + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.mid(at, cut - at) + lineEnd + ' ';
        at = cut;
        // The space that opens a continuation line counts towards its 75 octets.
        room = kLimit - 1;
    }
    return out + line.mid(at);
}

// A component whose parent is the calendar (or which stands alone): its BEGIN and END content
// lines and the lines that belong to it directly (not to an alarm in it).
struct Block {
    QByteArray kind;
    int begin = 0;
    int end = -1;
    // Indices of content lines, without the BEGIN and END lines themselves.
    std::vector<int> own;
};

// The parsed text and the edits marked on it. Callers name content lines by index, while edits are
// stored by physical line. No edit changes m_physical or m_lines, so indices stay valid and line()
// and physicalOf() keep giving the original text.
class Document {
public:
    explicit Document(const QByteArray& text)
        : m_physical(text.split('\n')), m_lineEnd(text.contains("\r\n") ? "\r\n" : "\n")
    {
        // A text that ends in a newline yields an empty last piece. It is kept as a blank content
        // line, so render() can give the same ending back.
        for (int i = 0; i < m_physical.size();) {
            int last = i;
            while (last + 1 < m_physical.size()
                   && (m_physical[last + 1].startsWith(' ') || m_physical[last + 1].startsWith('\t')))
                ++last;
            m_lines.push_back(parseContentLine(m_physical, i, last));
            i = last + 1;
        }
        readBlocks();
        m_dropped.assign(m_physical.size(), false);
        m_replaced.resize(m_physical.size());
    }

    const ContentLine& line(int index) const { return m_lines[index]; }
    const std::vector<Block>& blocks() const { return m_blocks; }
    const QByteArray& lineEnd() const { return m_lineEnd; }

    // The task with this UID: its series when the file also holds single occurrences of it.
    const Block* task(const QString& uid) const
    {
        // The result points into m_blocks and lives only as long as the Document.
        const Block* found = nullptr;
        for (const Block& block : m_blocks) {
            if (block.kind != "VTODO" || !hasUid(block, uid))
                continue;
            // A block without RECURRENCE-ID is the series and wins at once; otherwise the first
            // single occurrence is the fallback.
            if (!hasProperty(block, "RECURRENCE-ID"))
                return &block;
            if (!found)
                found = &block;
        }
        return found;
    }

    bool hasUid(const Block& block, const QString& uid) const
    {
        for (int index : block.own) {
            if (m_lines[index].name == "UID" && unescapedText(m_lines[index].value) == uid.trimmed())
                return true;
        }
        return false;
    }

    bool hasProperty(const Block& block, const QByteArray& name) const
    {
        for (int index : block.own) {
            if (m_lines[index].name == name)
                return true;
        }
        return false;
    }

    // The physical lines of a content line, each without its line end.
    QList<QByteArray> physicalOf(int index) const
    {
        QList<QByteArray> out;
        for (int p = m_lines[index].first; p <= m_lines[index].last; ++p)
            out.append(withoutLineEnd(m_physical[p]));
        return out;
    }

    void drop(int index)
    {
        for (int p = m_lines[index].first; p <= m_lines[index].last; ++p)
            m_dropped[p] = true;
    }
    void replace(int index, const QByteArray& line)
    {
        // Dropping covers all the folded lines, then the first is revived to carry the new text.
        // In the other order the replacement would be dropped as well.
        drop(index);
        m_dropped[m_lines[index].first] = false;
        m_replaced[m_lines[index].first] = line;
    }
    // The head keeps the parameters: DUE;VALUE=DATE:20260113 set to 20260120 becomes
    // DUE;VALUE=DATE:20260120.
    void setValue(int index, const QByteArray& value) { replace(index, m_lines[index].head + ':' + value); }
    // Adds content lines (each unfolded) after the content line `index`.
    void insertAfter(int index, const QList<QByteArray>& lines) { m_inserted[m_lines[index].last] += lines; }

    QByteArray render() const
    {
        QByteArray out;
        for (int p = 0; p < m_physical.size(); ++p) {
            if (!m_dropped[p]) {
                if (m_replaced[p]) {
                    out += folded(*m_replaced[p], m_lineEnd);
                    // The '\r' was part of the replaced physical line, so it has to be put back by
                    // hand.
                    if (m_physical[p].endsWith('\r'))
                        out += '\r';
                } else {
                    out += m_physical[p];
                }
                // Splitting gives one piece more than there were newlines, so the last piece gets
                // none.
                if (p + 1 < m_physical.size())
                    out += '\n';
            }
            // Outside the test for dropped lines on purpose: what was inserted after a line
            // appears even when that line is gone.
            if (auto inserted = m_inserted.find(p); inserted != m_inserted.end()) {
                // The last piece has no newline after it, so without this the first inserted line
                // would run on from it.
                if (p + 1 >= m_physical.size())
                    out += m_lineEnd;
                for (const QByteArray& line : inserted->second)
                    out += folded(line, m_lineEnd) + m_lineEnd;
            }
        }
        return out;
    }

private:
    // Tells a block's own lines by nesting depth. For a VTODO in a VCALENDAR, `open` holds one
    // kind at its BEGIN, so m_blockDepth becomes 2. Lines at depth 2 are its own; those of an
    // alarm in it are at depth 3 and are passed over.
    void readBlocks()
    {
        QList<QByteArray> open; // the kinds of the components around the current line
        int current = -1;
        for (int index = 0; index < int(m_lines.size()); ++index) {
            const ContentLine& line = m_lines[index];
            const QByteArray kind = line.value.trimmed().toUpper();
            if (line.name == "BEGIN") {
                if (current < 0 && (open.isEmpty() || open.last() == "VCALENDAR") && kind != "VCALENDAR") {
                    m_blocks.push_back({kind, index, -1, {}});
                    current = int(m_blocks.size()) - 1;
                    m_blockDepth = int(open.size()) + 1;
                }
                open.append(kind);
                continue;
            }
            if (line.name == "END") {
                // Tested before the kind is taken off `open`, while the depth still counts the
                // block itself.
                if (current >= 0 && int(open.size()) == m_blockDepth) {
                    m_blocks[current].end = index;
                    current = -1;
                }
                if (!open.isEmpty())
                    open.removeLast();
                continue;
            }
            if (current >= 0 && int(open.size()) == m_blockDepth)
                m_blocks[current].own.push_back(index);
        }
        // A component cut off by the end of the file still counts up to there.
        if (current >= 0)
            m_blocks[current].end = int(m_lines.size()) - 1;
    }

    QList<QByteArray> m_physical;
    QByteArray m_lineEnd;
    std::vector<ContentLine> m_lines;
    std::vector<Block> m_blocks;
    int m_blockDepth = 0;
    std::vector<bool> m_dropped;
    std::vector<std::optional<QByteArray>> m_replaced;
    std::map<int, QList<QByteArray>> m_inserted;
};

QByteArray utcStamp(const QDateTime& when)
{
    return when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// The RRULE value with its COUNT lowered by `passed` (at least 1 stays: the occurrence moved to).
QByteArray withCountLowered(const QByteArray& rule, int passed)
{
    // The leading (^|;) makes COUNT match only as a whole part name. Group 3 holds just the
    // digits, so the rest of the rule stays as written.
    static const QRegularExpression kCount(QStringLiteral("(^|;)(COUNT=)(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(rule);
    const QRegularExpressionMatch match = kCount.match(text);
    if (!match.hasMatch() || passed <= 0)
        return rule;
    // With COUNT=10, 3 passed leaves 7, and 10 or more passed leaves 1.
    const qint64 left = std::max<qint64>(match.captured(3).toLongLong() - passed, 1);
    return (text.left(match.capturedStart(3)) + QString::number(left) + text.mid(match.capturedEnd(3))).toLatin1();
}

} // namespace

std::optional<QByteArray> withTaskCompleted(const QByteArray& text, const QString& uid, const QDateTime& when)
{
    Document document(text);
    const Block* task = document.task(uid);
    if (!task)
        return std::nullopt;
    // Every line with one of these names goes, duplicates included, so the new set stands alone.
    for (int index : task->own) {
        const QByteArray& name = document.line(index).name;
        if (name == "STATUS" || name == "COMPLETED" || name == "LAST-MODIFIED")
            document.drop(index);
    }
    const QByteArray stamp = utcStamp(when);
    // Properties go right after BEGIN:VTODO, ahead of any alarm the task holds.
    document.insertAfter(task->begin, {"STATUS:COMPLETED", "COMPLETED:" + stamp, "LAST-MODIFIED:" + stamp});
    return document.render();
}

std::optional<OccurrenceDone> withOccurrenceDone(const QByteArray& text, const QString& uid, const QDateTime& when,
                                                 const TaskMove& move, const QString& recordUid)
{
    Document document(text);
    const Block* task = document.task(uid);
    if (!task)
        return std::nullopt;
    const QByteArray stamp = utcStamp(when);
    const QByteArray& lineEnd = document.lineEnd();

    // The done occurrence: the task as it stood, without what makes it a series, completed.
    static const QSet<QByteArray> kNotCopied = {"UID",           "RRULE",   "RDATE",     "EXDATE",
                                                "RECURRENCE-ID", "STATUS",  "COMPLETED", "PERCENT-COMPLETE",
                                                "LAST-MODIFIED", "DTSTAMP", "CREATED",   "SEQUENCE"};
    QByteArray record = "BEGIN:VTODO" + lineEnd + "UID:" + recordUid.toUtf8() + lineEnd + "DTSTAMP:" + stamp + lineEnd
                        + "CREATED:" + stamp + lineEnd + "LAST-MODIFIED:" + stamp + lineEnd;
    for (int index : task->own) {
        if (kNotCopied.contains(document.line(index).name))
            continue;
        // Physical lines are copied with their folds, and their line ends are made uniform. Alarm
        // lines are not in `own`, so the record has no alarms.
        for (const QByteArray& physical : document.physicalOf(index))
            record += physical + lineEnd;
    }
    record += "STATUS:COMPLETED" + lineEnd + "COMPLETED:" + stamp + lineEnd + "PERCENT-COMPLETE:100" + lineEnd
              + "END:VTODO" + lineEnd;

    // The series, moved on and open again.
    bool hasLastModified = false;
    // Counts the RRULE lines met so far, which pairs each with its entry in passedOccurrences. A
    // missing entry counts as 0 and leaves the rule alone.
    int rule = 0;
    for (int index : task->own) {
        const ContentLine& line = document.line(index);
        if (line.name == "DTSTART" && move.startValue) {
            document.setValue(index, *move.startValue);
        } else if (line.name == "DUE" && move.dueValue) {
            document.setValue(index, *move.dueValue);
        } else if (line.name == "RRULE") {
            const int passed = rule < int(move.passedOccurrences.size()) ? move.passedOccurrences[rule] : 0;
            ++rule;
            const QByteArray lowered = withCountLowered(line.value, passed);
            // Setting an unchanged value would still fold the line afresh and so alter its bytes.
            if (lowered != line.value)
                document.setValue(index, lowered);
        } else if (line.name == "STATUS") {
            document.setValue(index, "NEEDS-ACTION");
        } else if (line.name == "COMPLETED") {
            document.drop(index);
        } else if (line.name == "PERCENT-COMPLETE") {
            document.setValue(index, "0");
        } else if (line.name == "SEQUENCE") {
            // 4 becomes 5; a negative or unreadable number counts as 0 and becomes 1.
            document.setValue(index, QByteArray::number(std::max(line.value.trimmed().toLongLong(), 0LL) + 1));
        } else if (line.name == "LAST-MODIFIED") {
            document.setValue(index, stamp);
            hasLastModified = true;
        }
    }
    if (!hasLastModified)
        document.insertAfter(task->begin, {"LAST-MODIFIED:" + stamp});

    // A file that holds this task alone is one item of a collection: the record becomes an item too.
    bool alone = true;
    for (const Block& block : document.blocks()) {
        // Time zones and other blocks with the same UID, such as changed occurrences of the
        // series, do not count as other items.
        if (block.kind != "VTIMEZONE" && &block != task && !document.hasUid(block, uid))
            alone = false;
    }
    OccurrenceDone done;
    if (!alone) {
        // The final line end is cut off first, or the split would yield an empty last line. Folded
        // lines go in one by one, and those within 75 octets pass through folded() unchanged.
        const QList<QByteArray> recordLines = record.chopped(lineEnd.size()).split('\n');
        QList<QByteArray> inserted;
        for (const QByteArray& line : recordLines)
            inserted.append(withoutLineEnd(line));
        document.insertAfter(task->end, inserted);
        done.text = document.render();
        return done;
    }
    done.text = document.render();
    // The calendar's own lines (VERSION, PRODID, ...) and the zones the record may name.
    QByteArray calendar;
    // The task itself is a block, so front() exists. The lines before the first block include
    // BEGIN:VCALENDAR when the file has one.
    for (int index = 0; index < document.blocks().front().begin; ++index) {
        if (document.line(index).name.isEmpty())
            continue;
        for (const QByteArray& physical : document.physicalOf(index))
            calendar += physical + lineEnd;
    }
    if (!calendar.toUpper().contains("BEGIN:VCALENDAR"))
        calendar = "BEGIN:VCALENDAR" + lineEnd + "VERSION:2.0" + lineEnd + calendar;
    for (const Block& block : document.blocks()) {
        if (block.kind != "VTIMEZONE")
            continue;
        // Walks the whole range instead of `own`, because the rules of a zone sit in components
        // nested inside it.
        for (int index = block.begin; index <= block.end; ++index) {
            for (const QByteArray& physical : document.physicalOf(index))
                calendar += physical + lineEnd;
        }
    }
    done.separateFile = calendar + record + "END:VCALENDAR" + lineEnd;
    return done;
}

} // namespace tessarine::platform::ics
