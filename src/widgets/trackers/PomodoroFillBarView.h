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

} // namespace tessarine::widgets::trackers
