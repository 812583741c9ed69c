#pragma once

#include <QWidget>

#include <functional>

namespace tessarine::widgets::files {

// Catches left and right presses over a row of icons and reports the slot.
class ClickCatcher : public QWidget {
    Q_OBJECT
public:
    explicit ClickCatcher(QWidget* parent = nullptr);
    int count = 0;
    std::function<void(int slot)> onLeftClick;
    std::function<void(int slot)> onRightClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace tessarine::widgets::files
