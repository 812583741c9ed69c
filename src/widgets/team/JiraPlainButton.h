#pragma once

#include <QAbstractButton>

namespace tessarine::widgets::team {

// A plain button: it draws its icon centred, or nothing when child widgets make up its face, and dims
// while pressed. (Style sheets would do the same but stop children from taking the strip's colours.)
class JiraPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit JiraPlainButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessarine::widgets::team
