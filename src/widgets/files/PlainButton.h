#pragma once

#include <QAbstractButton>
#include <QPoint>

#include <functional>

namespace tessarine::widgets::files {

// A button that draws only what its owner paints over it, and can start a drag.
class PlainButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    std::function<void(QPainter&, const QRect&)> draw;
    std::function<void()> onDrag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_press;
};

} // namespace tessarine::widgets::files
