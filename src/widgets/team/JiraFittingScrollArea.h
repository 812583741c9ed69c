#pragma once

#include <QScrollArea>

namespace tessarine::widgets::team {

// A scroll area that asks for its content's size, up to its maximum, so a fitted popover can measure it.
class JiraFittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit JiraFittingScrollArea(Qt::Orientation scrolls, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Qt::Orientation m_scrolls;
};

} // namespace tessarine::widgets::team
