#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

class PomodoroManager;

// The bar of the time left in the phase, in the phase's colour over a faint track. Its width follows
// the engine's fraction over one second, the length of a tick, so it shrinks smoothly between ticks.
class PomodoroFillBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 1000;

    PomodoroFillBarView(PomodoroManager& manager, settings::WidgetSettingsStore& store, double cornerRadius,
                        QWidget* parent = nullptr);

    // The fraction drawn now (it trails the engine's while an animation runs) and the one it heads to.
    double shownFraction() const { return m_shown; }
    double targetFraction() const { return m_target; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    QColor phaseColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    PomodoroManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    double m_cornerRadius;
    double m_shown = 0;
    double m_target = 0;
    double m_paintedWidth = -1;
    QVariantAnimation m_animation;
};

// A row of small circles: filled (cycles done) or outlined (cycles still to go today).
class CycleMarksView : public QWidget {
    Q_OBJECT
public:
    CycleMarksView(bool outlined, double diameter, double outlineWidth, QWidget* parent = nullptr);

    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    void setSpacing(double spacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_outlined;
    double m_diameter;
    double m_outlineWidth;
    double m_spacing = 0;
    qint64 m_count = 0;
};

// The marks-and-bar row of the focus timer's strip item and full view: cycles done since start, the
// fill bar, and the cycles left of today's goal, each shown as the settings say.
class PomodoroCycleRow : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double markDiameter;
        double outlineWidth;
        double cornerRadius;
        QSize barSize; // a width of 0 takes what the row leaves
    };

    PomodoroCycleRow(PomodoroManager& manager, settings::WidgetSettingsStore& store, Metrics metrics,
                     QWidget* parent = nullptr);

    // max(max(goal, 1) - today's cycles, 0).
    static qint64 remainingMarks(qint64 dailyGoal, qint64 cyclesToday);

    CycleMarksView* completedMarks() const { return m_completed; }
    CycleMarksView* remainingMarksView() const { return m_remaining; }
    PomodoroFillBarView* fillBar() const { return m_bar; }

    void refresh();

private:
    PomodoroManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    CycleMarksView* m_completed;
    PomodoroFillBarView* m_bar;
    CycleMarksView* m_remaining;
};

} // namespace tessarine::widgets::trackers
