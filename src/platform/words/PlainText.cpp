#include "platform/words/PlainText.h"

#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace tessarine::platform {

QString boundedOutsideText(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    if (maxChars <= 0)
        return {};
    const qsizetype room = maxChars - 1;
    // Only the start is looked at: walking the characters of a 2 MB title would be the cost itself. A
    // few units past the cut let the finder see what follows it.
    const QString window = text.left(room + 32);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(room);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return window.left(std::max<qsizetype>(0, finder.position())) + u'…';
}

QString plainToolTip(const QString& text)
{
    const QString bounded = boundedOutsideText(text);
    if (bounded.isEmpty() || !Qt::mightBeRichText(bounded))
        return bounded;
    return QStringLiteral("<qt>") + Qt::convertFromPlainText(bounded, Qt::WhiteSpaceNormal) + QStringLiteral("</qt>");
}

QString plainMenuText(const QString& text)
{
    QString escaped = boundedOutsideText(text);
    escaped.replace(u'&', QLatin1String("&&"));
    return escaped;
}

void setPlainLabelText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(boundedOutsideText(text));
}

} // namespace tessarine::platform
