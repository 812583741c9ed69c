#pragma once

#include <QWidget>

namespace tessarine::widgets::team {

// A thin line in the tertiary text colour, for separating parts of a popover.
class JiraDivider : public QWidget {
public:
    explicit JiraDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessarine::widgets::team
