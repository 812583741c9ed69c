#pragma once

#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace tessarine::widgets::desk {

// One quick-copy icon of a strip item: a left press copies (the icon dims for 0.15 s), a right press
// opens or closes a popover; clicks act on the press and go no further. Optionally grows to 1.15
// times its size under the pointer. Subclasses draw the icon.
class QuickCopyIconButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 28;
    static constexpr int kMinimumHeight = 24;
    static constexpr int kPressMs = 150;
    static constexpr qreal kHoverScale = 1.15;

    explicit QuickCopyIconButton(QWidget* parent = nullptr);

    std::function<void()> onLeftClick;
    std::function<void()> onRightClick;

    void setIconSize(const QSizeF& size);
    QSizeF iconSize() const { return m_iconSize; }
    void setMagnifyOnHover(bool magnify);
    bool magnifyOnHover() const { return m_magnifyOnHover; }

    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }
    // Where the animations are heading: 0.5 or 1, and 1.15 or 1.
    qreal targetOpacity() const { return m_pressed ? 0.5 : 1.0; }
    qreal targetScale() const { return m_magnifyOnHover && m_hovered ? kHoverScale : 1.0; }

    // The press sequence: the action, then the dimming that ends 0.15 s later.
    void handleLeftClick();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    virtual void paintIcon(QPainter& painter, const QRectF& iconRect) = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setPressed(bool pressed);
    void setHovered(bool hovered);

    QSizeF m_iconSize{17, 17};
    bool m_magnifyOnHover = false;
    bool m_pressed = false;
    bool m_hovered = false;
    qreal m_opacity = 1.0;
    qreal m_scale = 1.0;
    QVariantAnimation m_opacityAnimation;
    QVariantAnimation m_scaleAnimation;
};

} // namespace tessarine::widgets::desk
