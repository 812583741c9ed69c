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
    const double top = (height() - (labelMetrics.height() + valueMetrics.height() - 4)) / 2.0;
    painter.setFont(labelFont);
    painter.setPen(toneColor(Tone::secondary, palette()));
    painter.drawText(QPointF(0, top + labelMetrics.ascent()), m_label);
    painter.setFont(valueFont);
    painter.setPen(toneColor(Tone::label, palette()));
    painter.drawText(QPointF(0, top + labelMetrics.height() - 4 + valueMetrics.ascent()), m_value);
}

} // namespace tessarine::widgets::market

#include "moc_MetricCell.cpp"
