/*
 * Turns plain text into rich text that sets each emoji in a colour emoji font, and tells whether a
 * text is one emoji; both work by grapheme cluster, so an emoji made of several code points is not
 * split.
 */
#include "platform/symbols/EmojiText.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace tessarine::platform {

namespace {

// One matching code point is enough for the whole grapheme. A bare "1" does not match, as it has
// no default emoji presentation, but "1" followed by U+FE0F and U+20E3 does.
bool showsAsEmoji(const QString& grapheme)
{
    for (const char32_t scalar : grapheme.toUcs4()) {
        if (scalar == 0xFE0F || scalar == 0x20E3
            || u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI_PRESENTATION))
            return true;
    }
    return false;
}

QString escapedPlainText(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    // Done after the escaping, which would otherwise turn the tag's own brackets into text.
    escaped.replace(u'\n', QStringLiteral("<br/>"));
    return escaped;
}

} // namespace

QString colourEmojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

QString richTextWithColourEmoji(const QString& plain)
{
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, plain);
    qsizetype start = 0;
    QString plainRun;
    auto flushPlain = [&] {
        html += escapedPlainText(plainRun);
        plainRun.clear();
    };
    for (qsizetype end = finder.toNextBoundary(); end != -1 && start < plain.size(); end = finder.toNextBoundary()) {
        const QString grapheme = plain.mid(start, end - start);
        start = end;
        if (!showsAsEmoji(grapheme)) {
            plainRun += grapheme;
            continue;
        }
        // The plain text gathered so far has to go out first, or it would land behind the emoji it
        // precedes.
        flushPlain();
        html += QStringLiteral("<span style=\"font-family:'%1'\">").arg(colourEmojiFamily()) + grapheme.toHtmlEscaped()
                + QStringLiteral("</span>");
    }
    flushPlain();
    return html + QStringLiteral("</span>");
}

bool isSingleEmoji(const QString& text)
{
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    const qsizetype end = finder.toNextBoundary();
    if (end != text.size())
        return false;
    // The single grapheme may hold several code points, and one with the emoji property is enough.
    for (const char32_t scalar : text.toUcs4()) {
        if (u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI))
            return true;
    }
    return false;
}

} // namespace tessarine::platform
