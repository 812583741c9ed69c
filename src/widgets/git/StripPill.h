#pragma once

#include <QAbstractButton>

namespace tessarine::widgets::git {

// A line of text in the count font, optionally on a capsule (the push and pull buttons).
class StripPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit StripPill(QWidget* parent = nullptr);
    void setCapsule(bool capsule);
    void setScale(double scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_capsule = false;
    double m_scale = 1;
};

} // namespace tessarine::widgets::git
