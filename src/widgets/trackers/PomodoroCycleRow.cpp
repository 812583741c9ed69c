#include "widgets/trackers/PomodoroCycleRow.h"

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

// --- PomodoroFillBarView ------------------------------------------------------------------------------

PomodoroFillBarView::PomodoroFillBarView(PomodoroManager& manager, settings::WidgetSettingsStore& store,
                                         double cornerRadius, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_cornerRadius(cornerRadius)
{
    setObjectName(QStringLiteral("pomodoroFillBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shown = m_target = m_manager.remainingFraction();
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        // Redraw only when the fill moved by a visible amount: a long phase moves a bar by a small
        // fraction of a pixel each second.
        const double width = m_shown * this->width();
        if (std::abs(width - m_paintedWidth) >= 0.25 || m_animation.currentTime() >= kAnimationMs)
            update();
    });
    for (auto signal : {&PomodoroManager::timeRemainingChanged, &PomodoroManager::isBreakChanged,
                        &PomodoroManager::isLongBreakChanged})
        connect(&m_manager, signal, this, &PomodoroFillBarView::follow);
    for (auto signal : {&settings::WidgetSettingsStore::pomodoroWorkMinutesChanged,
                        &settings::WidgetSettingsStore::pomodoroBreakMinutesChanged,
                        &settings::WidgetSettingsStore::pomodoroLongBreakMinutesChanged})
        connect(&m_store, signal, this, &PomodoroFillBarView::follow);
    for (auto signal : {&settings::WidgetSettingsStore::pomodoroWorkTintColorChanged,
                        &settings::WidgetSettingsStore::pomodoroBreakTintColorChanged,
                        &settings::WidgetSettingsStore::pomodoroLongBreakTintColorChanged})
        connect(&m_store, signal, this, qOverload<>(&QWidget::update));
}

void PomodoroFillBarView::follow()
{
    const double target = m_manager.remainingFraction();
    if (target == m_target)
        return;
    m_target = target;
    // A move of less than a pixel (a long phase on a short bar) is drawn without an animation, which
    // would only wake the program sixty times a second to change nothing visible.
    if (!isAnimating() && std::abs(target - m_shown) * width() < 1.0) {
        m_shown = target;
        if (std::abs(m_shown * width() - m_paintedWidth) >= 0.25)
            update();
        return;
    }
    m_animation.stop();
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(target);
    m_animation.start();
}

QColor PomodoroFillBarView::phaseColor() const
{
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
    m_paintedWidth = std::clamp(m_shown, 0.0, 1.0) * width();
    if (m_paintedWidth <= 0)
        return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, m_paintedWidth, height()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(fill, phaseColor());
}

// --- CycleMarksView -----------------------------------------------------------------------------------

CycleMarksView::CycleMarksView(bool outlined, double diameter, double outlineWidth, QWidget* parent)
    : QWidget(parent), m_outlined(outlined), m_diameter(diameter), m_outlineWidth(outlineWidth)
{
    setObjectName(outlined ? QStringLiteral("remainingCycleMarks") : QStringLiteral("completedCycleMarks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CycleMarksView::setCount(qint64 count)
{
    count = std::max<qint64>(count, 0);
    if (m_count == count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

void CycleMarksView::setSpacing(double spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    updateGeometry();
    update();
}

QSize CycleMarksView::sizeHint() const
{
    // Wider than any screen is of no use; the count is bounded by what can be drawn.
    const double n = static_cast<double>(std::min<qint64>(m_count, 4096));
    const double width = n > 0 ? n * m_diameter + (n - 1) * m_spacing : 0;
    return {int(std::ceil(width)), int(std::ceil(m_diameter))};
}

void CycleMarksView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::WindowText);
    const double y = (height() - m_diameter) / 2;
    const qint64 n = std::min<qint64>(m_count, 4096);
    for (qint64 i = 0; i < n; ++i) {
        const QRectF circle(double(i) * (m_diameter + m_spacing), y, m_diameter, m_diameter);
        if (m_outlined) {
            // The outline lies inside the circle's edge.
            const double inset = m_outlineWidth / 2;
            painter.setPen(QPen(color, m_outlineWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(circle);
        }
    }
}

// --- PomodoroCycleRow ---------------------------------------------------------------------------------

PomodoroCycleRow::PomodoroCycleRow(PomodoroManager& manager, settings::WidgetSettingsStore& store, Metrics metrics,
                                   QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("pomodoroCycleRow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_completed = new CycleMarksView(false, metrics.markDiameter, metrics.outlineWidth, this);
    m_bar = new PomodoroFillBarView(manager, store, metrics.cornerRadius, this);
    m_remaining = new CycleMarksView(true, metrics.markDiameter, metrics.outlineWidth, this);
    if (metrics.barSize.width() > 0) {
        m_bar->setFixedSize(metrics.barSize);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_bar->setFixedHeight(metrics.barSize.height());
        m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_bar->setMinimumWidth(20);
    }
    layout->addWidget(m_completed, 0, Qt::AlignVCenter);
    layout->addWidget(m_bar, metrics.barSize.width() > 0 ? 0 : 1, Qt::AlignVCenter);
    layout->addWidget(m_remaining, 0, Qt::AlignVCenter);

    connect(&m_manager, &PomodoroManager::cyclesCompletedChanged, this, &PomodoroCycleRow::refresh);
    connect(&m_manager, &PomodoroManager::cyclesCompletedTodayChanged, this, &PomodoroCycleRow::refresh);
    for (const auto* setting : {&trackerSettings::pomodoroShowCompletedCycles, &trackerSettings::pomodoroShowRemainingCycles})
        setting->onChange(m_store, this, [this] { refresh(); });
    trackerSettings::pomodoroCycleSpacing.onChange(m_store, this, [this] { refresh(); });
    trackerSettings::pomodoroDailyCycleCount.onChange(m_store, this, [this] { refresh(); });
    refresh();
}

qint64 PomodoroCycleRow::remainingMarks(qint64 dailyGoal, qint64 cyclesToday)
{
    const qint64 goal = std::max<qint64>(dailyGoal, 1);
    qint64 left = 0;
    if (__builtin_sub_overflow(goal, cyclesToday, &left))
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(left, 0);
}

void PomodoroCycleRow::refresh()
{
    const double spacing = static_cast<double>(std::max<qint64>(trackerSettings::pomodoroCycleSpacing.get(m_store), 0));
    layout()->setSpacing(int(std::lround(std::min(spacing, 1000.0))));
    m_completed->setSpacing(spacing);
    m_remaining->setSpacing(spacing);
    m_completed->setCount(m_manager.cyclesCompleted());
    m_remaining->setCount(remainingMarks(trackerSettings::pomodoroDailyCycleCount.get(m_store), m_manager.cyclesCompletedToday()));
    m_completed->setVisible(trackerSettings::pomodoroShowCompletedCycles.get(m_store));
    m_remaining->setVisible(trackerSettings::pomodoroShowRemainingCycles.get(m_store));
}

} // namespace tessarine::widgets::trackers
