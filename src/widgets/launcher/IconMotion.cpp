/*
 * Animates one icon's scale from two flags, bouncing and hovered. A change of either goes through
 * animateTo, which runs the single animation from the present scale to targetScale(), and each new
 * value is stored and announced with changed(). The hover flag is still tracked during a bounce,
 * so the icon settles at the right scale afterwards.
 */
#include "widgets/launcher/IconMotion.h"

#include <QTimer>

namespace tessarine::widgets::launcher {

namespace {

// A spring of response 0.25 s and damping 0.5 overshoots and settles in about half a second; an
// overshooting curve over that time looks the same at this size.
constexpr int kSpringMs = 450;

} // namespace

IconMotion::IconMotion(std::function<bool()> magnifyOnHover, QObject* parent)
    : QObject(parent), m_magnifyOnHover(std::move(magnifyOnHover))
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        emit changed();
    });
}

double IconMotion::targetScale() const
{
    if (m_bouncing)
        return kBounceScale;
    if (m_hovered && m_magnifyOnHover && m_magnifyOnHover())
        return kHoverScale;
    return 1.0;
}

void IconMotion::animateTo(bool spring)
{
    m_animation.stop();
    const double target = targetScale();
    // No movement is needed, but a flag may have changed, so the view is still told.
    if (qFuzzyCompare(target, m_scale)) {
        emit changed();
        return;
    }
    // Starting at the drawn scale avoids a jump when a movement is cut short: a pointer leaving at
    // 1.1 animates from 1.1 to 1.
    m_animation.setStartValue(m_scale);
    m_animation.setEndValue(target);
    m_animation.setDuration(spring ? kSpringMs : kHoverMs);
    m_animation.setEasingCurve(spring ? QEasingCurve(QEasingCurve::OutBack) : QEasingCurve(QEasingCurve::InOutQuad));
    m_animation.start();
}

void IconMotion::bounceAndLaunch(const std::function<void()>& onLaunch)
{
    m_bouncing = true;
    animateTo(true);
    if (onLaunch)
        onLaunch();
    // Clicks at 0 and 100 ms schedule resets at 250 and 350 ms; the second finds the flag already
    // cleared and returns.
    QTimer::singleShot(kBounceResetMs, this, [this] {
        if (!m_bouncing)
            return;
        m_bouncing = false;
        animateTo(true);
    });
}

void IconMotion::animateHover(bool hovering)
{
    if (m_hovered == hovering)
        return;
    m_hovered = hovering;
    animateTo(false);
}

} // namespace tessarine::widgets::launcher

#include "moc_IconMotion.cpp"
