/*
 * Draws the remaining fraction of the current phase as a coloured fill over a rounded track.
 * follow() reads the fraction into m_target, then either sets m_shown at once for a tiny move or
 * lets the animation carry it there. paintEvent() draws m_shown and records the width in
 * m_paintedWidth, against which later moves are measured to decide whether a repaint is
 * worthwhile.
 */
#include "widgets/trackers/PomodoroFillBarView.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::widgets::trackers {

PomodoroFillBarView::PomodoroFillBarView(PomodoroManager& manager, settings::WidgetSettingsStore& store,
                                         double cornerRadius, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_cornerRadius(cornerRadius)
{
    setObjectName(QStringLiteral("pomodoroFillBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starting at the present fraction makes the bar appear at its right length, without growing
    // from empty.
    m_shown = m_target = m_manager.remainingFraction();
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        // Redraw only when the fill moved by a visible amount: a long phase moves a bar by a small
        // fraction of a pixel each second.
        const double width = m_shown * this->width();
        // The last step repaints regardless, so the bar does not come to rest up to a quarter
        // pixel off its target.
        if (std::abs(width - m_paintedWidth) >= 0.25 || m_animation.currentTime() >= kAnimationMs)
            update();
    });
    for (auto signal : {&PomodoroManager::timeRemainingChanged, &PomodoroManager::isBreakChanged,
                        &PomodoroManager::isLongBreakChanged})
        connect(&m_manager, signal, this, &PomodoroFillBarView::follow);
    // A changed phase length can change the fraction without a tick of the timer, so it is
    // followed too.
    for (const auto* length : {&trackerSettings::pomodoroWorkMinutes, &trackerSettings::pomodoroBreakMinutes,
                               &trackerSettings::pomodoroLongBreakMinutes})
        length->onChange(m_store, this, [this] { follow(); });
    // A tint changes the colour but not the length, so a plain repaint is enough.
    for (auto signal : {&settings::WidgetSettingsStore::pomodoroWorkTintColorChanged,
                        &settings::WidgetSettingsStore::pomodoroBreakTintColorChanged,
                        &settings::WidgetSettingsStore::pomodoroLongBreakTintColorChanged})
        connect(&m_store, signal, this, qOverload<>(&QWidget::update));
}

void PomodoroFillBarView::follow()
{
    const double target = m_manager.remainingFraction();
    // Several signals may report the same change; a repeat with an equal fraction must not restart
    // a running animation.
    if (target == m_target)
        return;
    m_target = target;
    // A move of less than a pixel (a long phase on a short bar) is drawn without an animation, which
    // would only wake the program sixty times a second to change nothing visible.
    if (!isAnimating() && std::abs(target - m_shown) * width() < 1.0) {
        m_shown = target;
        // Compared with the width last painted, not the last value, so skipped moves add up: on a
        // 60 pixel bar losing 1/1500 a second, each step is 0.04 pixels and the seventh, at 0.28,
        // repaints.
        if (std::abs(m_shown * width() - m_paintedWidth) >= 0.25)
            update();
        return;
    }
    m_animation.stop();
    // Starts from what is shown now, so a target that changes midway bends the movement instead of
    // making the bar jump.
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(target);
    m_animation.start();
}

QColor PomodoroFillBarView::phaseColor() const
{
    // The long-break flag is consulted only during a break; outside one the work colour applies
    // whatever it says.
    if (m_manager.isBreak())
        return m_manager.isLongBreak() ? m_store.pomodoroLongBreakTintColor() : m_store.pomodoroBreakTintColor();
    return m_store.pomodoroWorkTintColor();
}

void PomodoroFillBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(track, shadeColor(palette(), Shade::quaternary));
    // Recorded before the early return, so an empty bar counts as painted at width 0. The clamp
    // keeps the fill inside the track if the fraction leaves 0 to 1.
    m_paintedWidth = std::clamp(m_shown, 0.0, 1.0) * width();
    if (m_paintedWidth <= 0)
        return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, m_paintedWidth, height()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(fill, phaseColor());
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroFillBarView.cpp"
