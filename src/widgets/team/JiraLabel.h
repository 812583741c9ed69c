#pragma once

#include "widgets/team/JiraViewStyle.h"

#include <QLabel>

namespace tessarine::widgets::team {

// A label in one of the text colours, worked out again whenever the palette around it changes (the
// configure window and the strip switch between light and dark).
class JiraLabel : public QLabel {
    Q_OBJECT
public:
    explicit JiraLabel(JiraTextColor color, QWidget* parent = nullptr);
    void setTextColor(JiraTextColor color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    JiraTextColor m_color;
    bool m_applying = false;
};

} // namespace tessarine::widgets::team
