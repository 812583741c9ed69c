#pragma once

#include <QColor>
#include <QWidget>

namespace tessarine::strip {

// The divider between the groups of the strip (the focus group, the palette's additions, the notice).
class StripGroupDivider : public QWidget {
    Q_OBJECT
public:
    StripGroupDivider(double scale, QColor primary, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_scale;
    QColor m_primary;
};

} // namespace tessarine::strip
