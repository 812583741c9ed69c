#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tessarine::widgets::market {

// 70 % of a circle, secondary colour, 2 wide with round ends, turning once every 0.8 s from the
// moment it is shown.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(double size, QWidget* parent = nullptr);
    bool isAnimating() const { return m_isAnimating; }
    double indicatorSize() const { return m_size; }
    double rotation() const { return m_rotation; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    bool m_isAnimating = false;
    double m_rotation = 0;
    QVariantAnimation* m_spin = nullptr;
};

} // namespace tessarine::widgets::market
