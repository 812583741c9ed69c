/*
 * Draws the mark between two strip cells. The constructor reduces the stored style to one of three
 * known ones, and sizeHint and paintEvent then branch on it in the same way, so a change to one
 * style's size has to be made in both.
 */
#include "widgets/market/MetricSeparator.h"

#include "widgets/market/MarketStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessarine::widgets::market {

MetricSeparator::MetricSeparator(QString identity, QString styleRaw, double scale, QWidget* parent)
    : QWidget(parent)
    , m_style(styleRaw == QLatin1String("bullet") || styleRaw == QLatin1String("space") ? styleRaw
                                                                                        : QStringLiteral("line"))
    , m_scale(scale)
{
    // identity() reads the object name back, so renaming the widget changes its identity.
    setObjectName(identity);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize MetricSeparator::sizeHint() const
{
    if (m_style == QLatin1String("space"))
        return {8, 1};
    if (m_style == QLatin1String("bullet")) {
        // Must be the font paintEvent uses, or the bullet no longer fits; rounding up keeps a
        // fractional width whole.
        const QFontMetricsF metrics(systemFont(13 * m_scale, QFont::Medium));
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(QChar(0x2022)))),
                     static_cast<int>(std::ceil(metrics.height())));
    }
    return {1, 12};
}

void MetricSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_style == QLatin1String("space"))
        return;
    if (m_style == QLatin1String("bullet")) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(systemFont(13 * m_scale, QFont::Medium));
        painter.setPen(toneColor(Tone::label, palette()));
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(0x2022)));
        return;
    }
    // Centred vertically: in a height of 22 the line starts at (22 - 12) / 2 = 5.
    painter.fillRect(QRect(0, (height() - 12) / 2, 1, 12), toneColor(Tone::label, palette()));
}

} // namespace tessarine::widgets::market

#include "moc_MetricSeparator.cpp"
