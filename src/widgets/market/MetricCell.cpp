#include "widgets/market/MetricCell.h"

#include "widgets/market/MarketStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

namespace {

constexpr double kMetricLabelPixels = 10;

} // namespace

MetricCell::MetricCell(QString label, QString value, QString templateText, double scale, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_template(std::move(templateText))
    , m_scale(scale)
{
    setObjectName(QStringLiteral("cell:") + m_label);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MetricCell::setValue(const QString& value)
{
    if (m_value == value)
        return;
    const QSize before = sizeHint();
    m_keptWidth = before.width();
    m_value = value;
    // Asking for a new layout reaches every layout up to the strip's window, each in a turn of its own:
    // only a cell that grew asks.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

double MetricCell::valuePixelSize() const
{
    return 13 * m_scale;
}

QSize MetricCell::sizeHint() const
{
    const QFontMetricsF labelMetrics(systemFont(kMetricLabelPixels));
    const QFontMetricsF valueMetrics(systemFont(valuePixelSize()));
    const double width = std::max({labelMetrics.horizontalAdvance(m_label), valueMetrics.horizontalAdvance(m_value),
                                   valueMetrics.horizontalAdvance(m_template), double(m_keptWidth)});
    // The two lines sit 4 closer than their natural height.
    const double height = labelMetrics.height() + valueMetrics.height() - 4;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void MetricCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont labelFont = systemFont(kMetricLabelPixels);
    const QFont valueFont = systemFont(valuePixelSize());
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF valueMetrics(valueFont);
    // The lines are placed by their ink, not their line boxes: a caption's descender ("Up", "Temp")
    // ends a clear gap above the figures' tops whatever the scale rounds the two fonts to. The block
    // of ink is centred in the cell, whose size stays what the line boxes give.
    // A figure's top is its tallest glyph's (a degree sign stands above the digits in some faces), the
    // same for every value so the figures of neighbouring cells share a baseline.
    constexpr double kGap = 1.5;
    const double figureHeight =
        std::max(valueMetrics.capHeight(), -valueMetrics.tightBoundingRect(QStringLiteral("0123456789%°")).top());
    const double labelInk = labelMetrics.capHeight() + labelMetrics.descent();
    const double ink = labelInk + kGap + figureHeight;
    const double top = (height() - ink) / 2.0;
    const double labelBaseline = top + labelMetrics.capHeight();
    const double valueBaseline = top + labelInk + kGap + figureHeight;
    painter.setFont(labelFont);
    painter.setPen(toneColor(Tone::secondary, palette()));
    painter.drawText(QPointF(0, labelBaseline), m_label);
    painter.setFont(valueFont);
    painter.setPen(toneColor(Tone::label, palette()));
    painter.drawText(QPointF(0, valueBaseline), m_value);
}

} // namespace tessarine::widgets::market

#include "moc_MetricCell.cpp"
