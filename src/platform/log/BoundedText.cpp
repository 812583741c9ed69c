#include "platform/log/BoundedText.h"

#include <QStringDecoder>

#include <algorithm>

namespace tessarine::platform {

namespace {

// Cuts at most `maxChars` UTF-16 units without splitting a surrogate pair.
QString leftWithoutSplitting(const QString& text, qsizetype maxChars)
{
    qsizetype end = std::min(text.size(), std::max<qsizetype>(0, maxChars));
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString controlsAsSpaces(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

} // namespace

QString excerptForLog(QByteArrayView bytes, qsizetype maxChars)
{
    // A few bytes more than characters asked for covers multi-byte sequences without decoding a
    // 50 MB body just to quote its start.
    const qsizetype window = std::min<qsizetype>(bytes.size(), std::max<qsizetype>(0, maxChars) * 4 + 4);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes.first(window));
    const bool cut = window < bytes.size() || text.size() > maxChars;
    text = controlsAsSpaces(leftWithoutSplitting(text, maxChars));
    if (cut)
        text += QStringLiteral("… (%1 bytes)").arg(bytes.size());
    return text;
}

QString excerptForLog(QStringView text, qsizetype maxChars)
{
    QString line =
        controlsAsSpaces(leftWithoutSplitting(text.left(std::max<qsizetype>(0, maxChars) + 1).toString(), maxChars));
    if (text.size() > maxChars)
        line += QStringLiteral("… (%1 characters)").arg(text.size());
    return line;
}

QString boundedDisplayText(const QString& text, qsizetype maxChars)
{
    // Only the start is looked at: collapsing the spaces of a 50 MB error page first would be the stall.
    const QString head = text.left(std::max<qsizetype>(0, maxChars) * 2 + 2);
    QString out;
    out.reserve(std::min(head.size(), maxChars + 1));
    bool pendingSpace = false;
    for (const QChar c : head) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (c.category() == QChar::Other_Format && c != QChar(0x200D))
            continue;
        if (pendingSpace) {
            out += u' ';
            pendingSpace = false;
        }
        out += c;
        if (out.size() > maxChars)
            break;
    }
    const bool cut = out.size() > maxChars || head.size() < text.size();
    if (!cut)
        return out;
    // Room for the ellipsis, so the result never exceeds maxChars.
    return leftWithoutSplitting(out, std::max<qsizetype>(0, maxChars - 1)).trimmed() + u'…';
}

std::optional<QString> shortServerMessage(QByteArrayView body, qsizetype maxChars)
{
    // Only a body that could be a sentence is decoded at all.
    if (body.size() > maxChars * 4 + 64)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'<') || trimmed.contains(QLatin1String("</")))
        return std::nullopt;
    // Collapsed and cleaned as a label shows it; the whole of it must fit.
    const QString shown = boundedDisplayText(trimmed, trimmed.size());
    if (shown.isEmpty() || shown.size() > maxChars)
        return std::nullopt;
    return shown;
}

} // namespace tessarine::platform
