/*
 * Animates three bars by recomputing them from the clock at each paint, so there is no animation
 * state to advance and a late or lost frame does no harm. A timer merely requests repaints, and it
 * runs only while the widget is visible and music plays. The setters and the show and hide events
 * lead to updateTimer() or update() as needed, and painting takes the heights from barHeights().
 */
#include "widgets/media/MusicVisualizerView.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicSettings.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>

namespace tessarine::widgets::media {

namespace {

// Seconds since 1 January 2001, UTC: the reference the bars' motion is measured from.
double secondsSinceReferenceDate()
{
    constexpr qint64 kReferenceMs = 978307200000LL;
    return double(QDateTime::currentMSecsSinceEpoch() - kReferenceMs) / 1000.0;
}

} // namespace

QColor visualizerBarColor(const QColor& color)
{
    // Passed through unchanged, so no alpha is put on a colour that was never set.
    if (!color.isValid())
        return color;
    QColor bar = color.toRgb();
    bar.setAlphaF(0.4f);
    return bar;
}

MusicVisualizerView::MusicVisualizerView(bool isPlaying, double size, QColor color, double barWidth, double spacing,
                                         QWidget* parent)
    : QWidget(parent)
    , m_isPlaying(isPlaying)
    , m_size(size)
    , m_color(std::move(color))
    , m_barWidth(barWidth)
    , m_spacing(spacing)
    , m_now(secondsSinceReferenceDate)
{
    setObjectName(QStringLiteral("musicVisualizer"));
    setFixedSize(sizeHint());
    m_timer.setInterval(kFrameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// A pure function of its arguments, so a fixed time gives fixed bars. While playing, each result
// lies between 0.2 and 0.8; idle bars ignore t.
std::array<double, 3> MusicVisualizerView::barFractions(double t, bool isPlaying)
{
    if (!isPlaying)
        return {0.05, 0.05, 0.05};
    return {0.6 * std::abs(0.7 * std::sin(2 * t) + 0.3 * std::cos(1.2 * t)) + 0.2,
            0.6 * std::abs(0.6 * std::sin(3.2 * t + 1) + 0.4 * std::cos(1.8 * t)) + 0.2,
            0.6 * std::abs(0.5 * std::sin(5 * t + 2) + 0.5 * std::cos(2.5 * t)) + 0.2};
}

std::array<double, 3> MusicVisualizerView::barHeights(double t, bool isPlaying, double size)
{
    std::array<double, 3> heights = barFractions(t, isPlaying);
    // At size 22 and t = 0 the first bar is 0.38 * 22 = 8.36 high, while an idle bar would be 1.1
    // and is raised to 2.
    for (double& height : heights)
        height = std::max(size * height, 2.0);
    return heights;
}

void MusicVisualizerView::setIsPlaying(bool isPlaying)
{
    if (m_isPlaying == isPlaying)
        return;
    // Stored first because updateTimer() reads it; the repaint then shows the new state at once,
    // even with the timer stopped.
    m_isPlaying = isPlaying;
    updateTimer();
    update();
}

void MusicVisualizerView::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize MusicVisualizerView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void MusicVisualizerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void MusicVisualizerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

// Starting needs both conditions, so playback that begins while the widget is hidden waits for the
// show event.
void MusicVisualizerView::updateTimer()
{
    // Idle bars never change, so nothing wakes the program for them.
    if (m_isPlaying && isVisible())
        m_timer.start();
    else
        m_timer.stop();
}

void MusicVisualizerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    painter.setBrush(visualizerBarColor(color));
    // The clock is read once per paint, so all three bars belong to the same moment.
    const std::array<double, 3> heights = barHeights(m_now(), m_isPlaying, m_size);
    const double rowWidth = 3 * m_barWidth + 2 * m_spacing;
    // At size 48, with bars and gaps of 3, the 15 wide row starts at 16.5.
    double x = (width() - rowWidth) / 2.0;
    for (double height : heights) {
        painter.drawRoundedRect(QRectF(x, (this->height() - height) / 2.0, m_barWidth, height), 1, 1);
        x += m_barWidth + m_spacing;
    }
}

} // namespace tessarine::widgets::media

#include "moc_MusicVisualizerView.cpp"
