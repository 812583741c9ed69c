#pragma once

#include "desktop/DesktopLayerPanel.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>
#include <vector>

namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class FocusPhaseSource;
}

namespace tessarine::desktop {

// The colour and opacity the tint heads to for a focus-timer state: the long-break, break or work
// colour, at the tint opacity while a phase runs and fully transparent otherwise.
struct DesktopTintTarget {
    QColor color; // opaque
    double opacity = 0;
    bool operator==(const DesktopTintTarget&) const = default;

    static DesktopTintTarget make(bool isRunning, bool isBreak, bool isLongBreak, const QColor& work,
                                  const QColor& shortBreak, const QColor& longBreak, double tintAlpha);
};

// One screen's tint: the focus timer's colour over the whole panel, fading when the phase or the
// running state changes. It starts clear and fades in to what it should show.
class DesktopTintView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRunningFadeMs = 1200;
    static constexpr int kPhaseFadeMs = 2000;

    DesktopTintView(strip::FocusPhaseSource& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    DesktopTintTarget target() const { return m_target; }
    // What is drawn now (the colour with the current opacity as its alpha).
    QColor currentColor() const { return m_current; }
    bool isAnimating() const { return m_animation.state() == QVariantAnimation::Running; }
    int animationDuration() const { return m_animation.duration(); }
    // Shows nothing and is not on its way to show something.
    bool isClear() const { return m_current.alpha() == 0 && !isAnimating(); }

signals:
    // A fade ended with nothing shown.
    void cleared();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Cause { running, phase, setting };
    void follow(Cause cause);
    DesktopTintTarget computeTarget() const;

    strip::FocusPhaseSource& m_manager;
    settings::WidgetSettingsStore& m_store;
    DesktopTintTarget m_target;
    QColor m_current;
    QVariantAnimation m_animation;
};

// Colours the desktop while a focus-timer phase runs: one click-through panel per screen just above
// the desktop picture, kept under the other desktop-level windows. The panels exist only while they
// show colour (a phase runs, or its tint fades out): a clear window over the whole screen would still
// cost a screen's worth of memory here and in the X server, and the compositing manager's work.
class DesktopTintController : public QObject {
    Q_OBJECT
public:
    static constexpr int kUpdateIntervalMs = 500;

    struct Options {
        // Whether translucent windows show what lies beneath. Without a compositor they show black, so
        // the tint makes no panels rather than hide the desktop; the program asks the X server.
        std::function<bool()> translucencyAvailable;
    };

    DesktopTintController(settings::WidgetSettingsStore& store, strip::FocusPhaseSource& manager, Options options,
                          QObject* parent = nullptr);
    ~DesktopTintController() override;

    static DesktopTintController& shared();

    // Does nothing for the whole run when the tint setting is off now. Otherwise it follows the setting
    // and keeps its panels at the back only while a focus phase runs (the only time they show colour);
    // with no phase running nothing ticks and no panel is left.
    void start();
    void update();
    void stop();

    const std::vector<QPointer<DesktopLayerPanel>>& panels() const { return m_panels; }
    const std::vector<QPointer<DesktopTintView>>& views() const { return m_views; }
    bool isRunning() const { return m_following; }
    bool isTicking() const { return m_updateTimer.isActive(); }

private:
    void followPhase();
    void buildPanels();
    void removePanels();

    settings::WidgetSettingsStore& m_store;
    strip::FocusPhaseSource& m_manager;
    Options m_options;
    std::vector<QPointer<DesktopLayerPanel>> m_panels;
    std::vector<QPointer<DesktopTintView>> m_views;
    QTimer m_updateTimer;
    std::vector<QMetaObject::Connection> m_followers;
    bool m_following = false;
    bool m_warnedNoCompositor = false;
};

} // namespace tessarine::desktop
