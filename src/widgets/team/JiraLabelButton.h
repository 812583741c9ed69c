#pragma once

#include <QPushButton>

class QLabel;

namespace tessarine::widgets::team {

// A bordered button whose label wraps (at most `maxLines` lines at `textWidth`).
class JiraLabelButton : public QPushButton {
    Q_OBJECT
public:
    JiraLabelButton(const QString& text, const QFont& font, int textWidth, int maxLines, QWidget* parent = nullptr);
    QString labelText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QLabel* m_label;
};

} // namespace tessarine::widgets::team
