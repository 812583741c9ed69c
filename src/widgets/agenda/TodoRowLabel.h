#pragma once

#include "strip/SymbolView.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/TodoManager.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessarine::widgets::agenda {

using strip::SymbolView;

// A task as a flat button as wide as its row: its mark and its title on up to `lines` lines (0: no limit).
QPushButton* makeTodoTaskButton(const TodoItem& item, strip::TextStyle style, int lines, QWidget* parent);

// A check mark and a title in the style every task list uses: a green filled mark and a struck-through
// secondary title when completed.
class TodoRowLabel : public QWidget {
    Q_OBJECT
public:
    TodoRowLabel(const TodoItem& item, strip::TextStyle style, int maximumLines, QWidget* parent = nullptr);
    QString title() const;
    SymbolView* mark() const { return m_mark; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    SymbolView* m_mark;
    QLabel* m_title;
    bool m_completed = false;
};

} // namespace tessarine::widgets::agenda
