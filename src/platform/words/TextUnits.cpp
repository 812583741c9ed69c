/*
 * Counts, cuts, trims and isolates text by what a reader sees rather than by how it is stored, and
 * formats a time without its seconds. The functions keep no state between calls and hand back new
 * strings. Counting and cutting walk the same grapheme boundaries, so a prefix of n characters
 * also counts as n whenever the text is long enough.
 */
#include "platform/words/TextUnits.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessarine::platform {

namespace {

// Separator_Space takes in the no-break space and other wide or narrow spaces, while line breaks
// belong to other categories and so stop the trimming.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

// True for right-to-left letters and for the explicit embedding, override and isolate controls.
// Digits, punctuation and left-to-right letters fall to the default.
bool reordersText(char32_t codePoint)
{
    switch (QChar::direction(codePoint)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

} // namespace

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder gives the end of each character in turn and -1 after the last: "ab" gives 1, 2,
    // -1 and so counts 2, and empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before `count` characters were found, so all of it is the prefix.
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

QString trimmedWhitespaceAndNewlines(const QString& text)
{
    return text.trimmed();
}

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString isolatedText(const QString& text)
{
    // Whole code points are needed because some right-to-left letters lie outside the 16-bit range
    // and would be seen only as surrogate halves.
    const QList<uint> codePoints = text.toUcs4();
    if (std::none_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return reordersText(c); }))
        return text;
    // The closing isolate must close our own opening one: a stray closer inside is dropped, and
    // isolates the text leaves open are closed first. Embeddings and overrides it leaves open end
    // with the closing isolate.
    QString result(1, QChar(kFirstStrongIsolate));
    // Isolates opened inside the text and not yet closed. A closer, a Hebrew letter and an RLI
    // come out as the opening isolate, the letter, the RLI and two closers: the first closer met a
    // count of 0, and the RLI left it at 1.
    int open = 0;
    for (uint c : codePoints) {
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI) {
            ++open;
        } else if (direction == QChar::DirPDI) {
            if (open == 0)
                continue;
            --open;
        }
        const char32_t codePoint = c;
        result.append(QString::fromUcs4(&codePoint, 1));
    }
    result.append(QString(open + 1, QChar(kPopDirectionalIsolate)));
    return result;
}

QString shortTimeText(const QTime& time, const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Seconds with the separator before them ("HH:mm:ss" reads "HH:mm"); quoted literals stay.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}(?=(?:[^']*'[^']*')*[^']*$)"));
    // The lookahead wants an even number of quotes up to the end, which holds only outside a
    // quoted literal. "h:mm:ss AP" becomes "h:mm AP"; the trim below removes a space left behind
    // when the seconds came last.
    format.remove(seconds);
    return locale.toString(time, format.trimmed());
}

} // namespace tessarine::platform
