#pragma once

#include <QAbstractButton>

namespace tessarine::widgets::market {

// A borderless text button that fills its width, in the label colour of whatever palette it is drawn
// with, and lights up under the pointer.
class FlatTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlatTextButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace tessarine::widgets::market
