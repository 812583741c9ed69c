#pragma once

#include <QAbstractButton>
#include <QString>

namespace tessarine::widgets::git {

// One row of a picker column: a name, truncated in the middle, with a check mark and a light
// background when it is the selected one.
class GitPickerRow : public QAbstractButton {
    Q_OBJECT
public:
    GitPickerRow(const QString& title, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};

} // namespace tessarine::widgets::git
