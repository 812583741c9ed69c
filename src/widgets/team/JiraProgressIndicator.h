#pragma once

#include <QWidget>

class QTimer;

namespace tessarine::widgets::team {

// The small spinning arc shown while something loads; it turns only while visible.
class JiraProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit JiraProgressIndicator(int diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer* m_timer;
};

} // namespace tessarine::widgets::team
