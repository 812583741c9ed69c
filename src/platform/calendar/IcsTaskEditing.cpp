#include "platform/calendar/IcsTaskEditing.h"

#include <QList>

#include <vector>

namespace tessarine::platform::ics {

namespace {

// One content line, which may be folded over several physical lines.
struct ContentLine {
    int first = 0; // index of its first physical line
    int last = 0;  // index of its last physical line
    QByteArray name;
    QByteArray value;
};

QByteArray withoutLineEnd(const QByteArray& line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

ContentLine parseContentLine(const QList<QByteArray>& physical, int first, int last)
{
    QByteArray unfolded = withoutLineEnd(physical[first]);
    for (int i = first + 1; i <= last; ++i)
        unfolded += withoutLineEnd(physical[i]).mid(1);
    ContentLine line{first, last, {}, {}};
    // The name ends at the first ';' or ':'; the value starts after the first ':' outside quotes.
    int nameEnd = -1;
    bool quoted = false;
    for (int i = 0; i < unfolded.size(); ++i) {
        const char c = unfolded[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ';' || c == ':') && nameEnd < 0) {
            nameEnd = i;
        }
        if (!quoted && c == ':') {
            line.name = unfolded.left(nameEnd).trimmed().toUpper();
            line.value = unfolded.mid(i + 1);
            return line;
        }
    }
    line.name = unfolded.trimmed().toUpper();
    return line;
}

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

} // namespace

std::optional<QByteArray> withTaskCompleted(const QByteArray& text, const QString& uid, const QDateTime& when)
{
    const QList<QByteArray> physical = text.split('\n');
    const bool crlf = text.contains("\r\n");
    const QByteArray lineEnd = crlf ? "\r\n" : "\n";

    std::vector<ContentLine> lines;
    for (int i = 0; i < physical.size();) {
        int last = i;
        while (last + 1 < physical.size() && (physical[last + 1].startsWith(' ') || physical[last + 1].startsWith('\t')))
            ++last;
        lines.push_back(parseContentLine(physical, i, last));
        i = last + 1;
    }

    // Find the task: its BEGIN line and the lines that belong to it directly (not to an alarm in it).
    int depth = 0;
    int taskDepth = -1;
    int taskBegin = -1;
    std::vector<int> ownLines;
    bool matched = false;
    for (int index = 0; index < int(lines.size()) && !matched; ++index) {
        const ContentLine& line = lines[index];
        if (line.name == "BEGIN") {
            ++depth;
            if (taskDepth < 0 && line.value.trimmed().toUpper() == "VTODO") {
                taskDepth = depth;
                taskBegin = index;
                ownLines.clear();
            }
            continue;
        }
        if (line.name == "END") {
            if (taskDepth == depth && line.value.trimmed().toUpper() == "VTODO")
                taskDepth = -1;
            --depth;
            continue;
        }
        if (taskDepth >= 0 && depth == taskDepth) {
            ownLines.push_back(index);
            if (line.name == "UID" && unescapedText(line.value) == uid.trimmed())
                matched = true;
        }
    }
    if (!matched)
        return std::nullopt;
    // Lines of the task that come after its UID are still its own.
    for (int index = ownLines.back() + 1, d = depth; index < int(lines.size()); ++index) {
        const ContentLine& line = lines[index];
        if (line.name == "BEGIN") {
            ++d;
        } else if (line.name == "END") {
            if (d == taskDepth)
                break;
            --d;
        } else if (d == taskDepth) {
            ownLines.push_back(index);
        }
    }

    std::vector<bool> dropped(physical.size(), false);
    for (int index : ownLines) {
        const QByteArray& name = lines[index].name;
        if (name == "STATUS" || name == "COMPLETED" || name == "LAST-MODIFIED") {
            for (int p = lines[index].first; p <= lines[index].last; ++p)
                dropped[p] = true;
        }
    }
    const QByteArray stamp = when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    // Properties go right after BEGIN:VTODO, ahead of any alarm the task holds.
    const QByteArray added = "STATUS:COMPLETED" + lineEnd + "COMPLETED:" + stamp + lineEnd + "LAST-MODIFIED:" + stamp;

    QByteArray out;
    out.reserve(text.size() + added.size() + 8);
    const int insertAfter = lines[taskBegin].last;
    for (int p = 0; p < physical.size(); ++p) {
        if (!dropped[p]) {
            out += physical[p];
            if (p + 1 < physical.size())
                out += '\n';
        }
        if (p == insertAfter) {
            if (p + 1 >= physical.size())
                out += lineEnd;
            out += added + lineEnd;
        }
    }
    return out;
}

} // namespace tessarine::platform::ics
