#pragma once

#include "widgets/launcher/FavouriteApp.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QPainter;
class QWidget;

namespace tessarine::widgets::launcher {

class AppLauncherManager;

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

// An icon that launches on a click, with the bounce, and follows the pointer for magnification. The
// view draws itself at motion().scale(); a click that ends outside the icon does nothing.
class BouncingIcon : public QWidget {
    Q_OBJECT
public:
    BouncingIcon(std::function<bool()> magnifyOnHover, QWidget* parent = nullptr);

    const IconMotion& motion() const { return m_motion; }

protected:
    // What a click does; the bounce has started already.
    virtual void launch() = 0;
    // False while clicks must do nothing (the configure window's preview).
    virtual bool acceptsClicks() const { return true; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    IconMotion m_motion;
    bool m_pressed = false;
};

// Lets the user pick a PNG, JPEG or ICNS picture (starting in the Pictures folder when there is one)
// without blocking; a chosen file goes to setCustomIcon with the group id `groupId` gives at that
// moment. Returns the open chooser.
QFileDialog* chooseCustomIcon(AppLauncherManager& manager, const FavouriteApp& app,
                              std::function<std::optional<QString>()> groupId, QWidget* parent = nullptr);

// How a favourite's picture is fitted into its square.
enum class IconFit { aspectFit, aspectFill };

// Draws the favourite's picture into `square`, clipped to a rounded rectangle of `cornerRadius` (a
// radius of half the side clips to a circle); a favourite whose entry file is gone shows the
// question-mark symbol of `symbolSize` points instead, in `symbolColor`.
void paintFavouriteIcon(QPainter& painter, const QRectF& square, const QIcon& icon, bool fileExists,
                        double cornerRadius, IconFit fit, double symbolSize, const QColor& symbolColor);

// The text fitted into `width` on at most `lines` lines, shortened in the middle when it does not fit.
QString middleElided(const QString& text, const QFont& font, int width, int lines);

// Fonts of the launcher's texts, relative to the application font.
QFont captionFont();
QFont caption2Font();

} // namespace tessarine::widgets::launcher
