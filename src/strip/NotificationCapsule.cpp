#include "strip/NotificationCapsule.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

namespace {
constexpr double kMinimumScaleFactor = 0.68;
}

NotificationCapsule::NotificationCapsule(const QString& text, bool compact, double pillHeight, QWidget* parent)
    : QWidget(parent), m_text(text), m_compact(compact), m_pillHeight(pillHeight)
{
    setObjectName(QStringLiteral("stripNotificationCapsule"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double NotificationCapsule::fontPixelSize() const
{
    const double base = m_compact ? 10 : 12;
    return m_pillHeight > 0 ? m_pillHeight / 26 * base : base;
}

double NotificationCapsule::horizontalPadding() const
{
    const double base = m_compact ? 10 : 12;
    return (m_pillHeight > 0 ? m_pillHeight / 26 : 1.0) * base;
}

QFont NotificationCapsule::fontOfSize(double pixelSize) const
{
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::DemiBold);
    return font;
}

NotificationCapsule::Fitted NotificationCapsule::fitText(double availableWidth) const
{
    const double full = fontPixelSize();
    const double textWidth = std::max(0.0, availableWidth - 2 * horizontalPadding());
    // Shrink in small steps before cutting, down to the minimum scale.
    for (double size = full; size >= full * kMinimumScaleFactor - 1e-9; size -= std::max(0.25, full * 0.02)) {
        if (QFontMetricsF(fontOfSize(size)).horizontalAdvance(m_text) <= textWidth)
            return {size, m_text};
    }
    const double smallest = full * kMinimumScaleFactor;
    const QString cut = QFontMetricsF(fontOfSize(smallest)).elidedText(m_text, Qt::ElideRight, textWidth);
    return {smallest, cut};
}

QSize NotificationCapsule::sizeHint() const
{
    const double textWidth = QFontMetricsF(fontOfSize(fontPixelSize())).horizontalAdvance(m_text);
    // A few points below the pill hold its shadow.
    return {int(std::ceil(textWidth + 2 * horizontalPadding())), int(std::lround(m_pillHeight)) + 4};
}

void NotificationCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(0.5, 0.5, width() - 1.0, std::min<double>(m_pillHeight, height()) - 1.0);
    const double radius = pill.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);

    // A soft shadow below the pill.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(pill.translated(0, i), radius, radius);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.32 / 3 / i));
    }
    QColor window = palette().color(QPalette::Window);
    window.setAlphaF(0.94);
    painter.fillPath(shape, window);
    QLinearGradient border(pill.topLeft(), pill.bottomRight());
    border.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.42));
    border.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.06));
    painter.setPen(QPen(QBrush(border), 0.5));
    painter.drawRoundedRect(pill.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);

    const Fitted fitted = fitText(pill.width());
    painter.setFont(fontOfSize(fitted.pixelSize));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, fitted.text);
}

} // namespace tessarine::strip
