#pragma once

#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace tessarine::widgets::launcher {

// The click bounce and the hover of one application icon: the two flags its view reads, and the
// scale it draws at, moving towards 1.2 while bouncing, else 1.15 while hovered with magnification on,
// else 1. A click sets the bounce and launches at once; each click's reset comes 0.25 s later, so
// the first pending reset ends the bounce.
class IconMotion : public QObject {
    Q_OBJECT
public:
    static constexpr int kBounceResetMs = 250;
    static constexpr int kHoverMs = 150;
    static constexpr double kBounceScale = 1.2;
    static constexpr double kHoverScale = 1.15;

    // `magnifyOnHover` is read whenever the target scale is worked out.
    explicit IconMotion(std::function<bool()> magnifyOnHover, QObject* parent = nullptr);

    bool isBouncing() const { return m_bouncing; }
    bool isHovered() const { return m_hovered; }
    // Where the scale is heading, and where the drawing is now.
    double targetScale() const;
    double scale() const { return m_scale; }

    // Sets the bounce, runs `onLaunch` without waiting for its outcome, and schedules the reset.
    void bounceAndLaunch(const std::function<void()>& onLaunch);
    // The pointer entered (true) or left (false) the icon.
    void animateHover(bool hovering);

signals:
    // The drawn scale moved, or a flag changed: redraw.
    void changed();

private:
    void animateTo(bool spring);

    std::function<bool()> m_magnifyOnHover;
    bool m_bouncing = false;
    bool m_hovered = false;
    double m_scale = 1.0;
    QVariantAnimation m_animation;
};

} // namespace tessarine::widgets::launcher
