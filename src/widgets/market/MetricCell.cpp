#include "widgets/market/MetricCell.h"

#include "widgets/market/MarketStyle.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

namespace {

constexpr double kMetricLabelPixels = 10;

QStaticText laidOut(const QString& text, const QFont& font)
{
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
    return laid;
}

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

bool MetricCell::setValue(const QString& value)
{
    if (m_value == value)
        return false;
    const QSize before = sizeHint();
    m_keptWidth = before.width();
    m_value = value;
    // Asking for a new layout reaches every layout up to the strip's window, each in a turn of its own:
    // only a cell that grew asks.
    const bool grew = sizeHint() != before;
    if (grew)
        updateGeometry();
    update();
    return grew;
}

double MetricCell::valuePixelSize() const
{
    return 13 * m_scale;
}

const MetricCell::Measures& MetricCell::measures() const
{
    if (!m_measures) {
        const QFont labelFont = systemFont(kMetricLabelPixels);
        const QFont valueFont = systemFont(valuePixelSize());
        const QFontMetricsF label(labelFont);
        const QFontMetricsF value(valueFont);
        // A figure's top is its tallest glyph's (a degree sign stands above the digits in some faces),
        // the same for every value so the figures of neighbouring cells share a baseline.
        const double figureHeight =
            std::max(value.capHeight(), -value.tightBoundingRect(QStringLiteral("0123456789%°")).top());
        // The two lines sit 4 closer than their natural height.
        m_measures.emplace(Measures{labelFont, valueFont, label, value, laidOut(m_label, labelFont),
                                    std::max(label.horizontalAdvance(m_label), value.horizontalAdvance(m_template)),
                                    figureHeight, label.height() + value.height() - 4});
    }
    return *m_measures;
}

void MetricCell::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange) {
        m_measures.reset();
        m_values.clear();
    }
    QWidget::changeEvent(event);
}

const MetricCell::LaidOutValue& MetricCell::laidOutValue() const
{
    if (const auto known = m_values.constFind(m_value); known != m_values.cend())
        return *known;
    constexpr qsizetype kKeptValues = 256;
    if (m_values.size() >= kKeptValues)
        m_values.clear();
    const Measures& m = measures();
    return *m_values.insert(m_value, LaidOutValue{m.value.horizontalAdvance(m_value), laidOut(m_value, m.valueFont)});
}

QSize MetricCell::sizeHint() const
{
    const Measures& m = measures();
    const double width = std::max({m.fixedWidth, laidOutValue().advance, double(m_keptWidth)});
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(m.height)));
}

void MetricCell::paintEvent(QPaintEvent*)
{
    const Measures& m = measures();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The lines are placed by their ink, not their line boxes: a caption's descender ("Up", "Temp")
    // ends a clear gap above the figures' tops whatever the scale rounds the two fonts to. The block
    // of ink is centred in the cell, whose size stays what the line boxes give.
    constexpr double kGap = 1.5;
    const double labelInk = m.label.capHeight() + m.label.descent();
    const double ink = labelInk + kGap + m.figureHeight;
    const double top = (height() - ink) / 2.0;
    const double labelBaseline = top + m.label.capHeight();
    const double valueBaseline = top + labelInk + kGap + m.figureHeight;
    // Laid-out texts are placed by their top, a font's ascent above the baseline.
    painter.setFont(m.labelFont);
    painter.setPen(toneColor(Tone::secondary, palette()));
    painter.drawStaticText(QPointF(0, labelBaseline - m.label.ascent()), m.labelText);
    painter.setFont(m.valueFont);
    painter.setPen(toneColor(Tone::label, palette()));
    painter.drawStaticText(QPointF(0, valueBaseline - m.value.ascent()), laidOutValue().text);
}

} // namespace tessarine::widgets::market

#include "moc_MetricCell.cpp"
