#include "strip/ElidedLabel.h"

#include "platform/words/PlainText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace tessarine::strip {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), m_maxLines(std::max(maxLines, 1))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    // A title of megabytes would be laid out again at every resize; no line shows more than the bound.
    QString flat = platform::boundedOutsideText(text);
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : flat) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    m_fullText = flat;
    updateGeometry();
    setToolTip(platform::plainToolTip(m_fullText));
    // Heard cut short, a title would lose what the eye can get from the tool tip.
    setAccessibleName(m_fullText);
    relayout();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {QFontMetrics(font()).horizontalAdvance(m_fullText) + margins.left() + margins.right(),
            std::max(minimumHeight(), minimumSizeHint().height())};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {0, QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void ElidedLabel::relayout()
{
    const QStringList lines = linesAt(contentsRect().width());
    const QString shown = lines.join(u'\n');
    if (shown != text())
        setText(shown);
    // The height follows the lines the width allows, so the layout around grows with a wrapped title;
    // the width never depends on the height, so this settles in one pass.
    const QMargins margins = contentsMargins();
    const int height = QFontMetrics(font()).lineSpacing() * int(lines.size()) + margins.top() + margins.bottom();
    if (height != minimumHeight())
        setMinimumHeight(height);
}

QStringList ElidedLabel::linesAt(int availableWidth) const
{
    const QFontMetrics metrics(font());
    const int width = std::max(availableWidth, 1);
    // A name too long for a whole line (a file's, an address) is cut in its middle, so both its ends
    // still tell it apart, rather than broken over lines or cut at its end.
    QStringList words = m_fullText.split(u' ');
    for (QString& word : words) {
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideMiddle, width);
    }
    const QString fitted = words.join(u' ');
    QStringList lines;
    QTextLayout layout(fitted, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            lastStart = line.textStart();
            break;
        }
        lines.append(fitted.mid(line.textStart(), line.textLength()).trimmed());
        lastStart = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (lastStart < fitted.size())
        lines.append(metrics.elidedText(fitted.mid(lastStart).trimmed(), Qt::ElideRight, width));
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace tessarine::strip

#include "moc_ElidedLabel.cpp"
