#pragma once

#include "widgets/launcher/IconMotion.h"

#include <QWidget>

#include <functional>

namespace tessarine::widgets::launcher {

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

} // namespace tessarine::widgets::launcher
