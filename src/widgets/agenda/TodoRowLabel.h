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

// What the row of a repeating task just done says under its title: "Done · next Tue 20 Jan, 09:00"
// (the day alone for a task due on a whole day), with ", overdue" when that one is due already;
// empty for any other row.
QString doneOccurrenceCaption(const TodoItem& item);

// A check mark and a title in the style every task list uses: a green filled mark and a struck-through
// secondary title when completed, and under it, for a repeating task just done, when the next one is.
class TodoRowLabel : public QWidget {
    Q_OBJECT
public:
    TodoRowLabel(const TodoItem& item, strip::TextStyle style, int maximumLines, QWidget* parent = nullptr);
    QString title() const;
    SymbolView* mark() const { return m_mark; }
    QLabel* titleLabel() const { return m_title; }
    // Null unless the row stands for a repeating task's occurrence just done.
    QLabel* captionLabel() const { return m_caption; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    SymbolView* m_mark;
    QLabel* m_title;
    QLabel* m_caption = nullptr;
    bool m_completed = false;
};

} // namespace tessarine::widgets::agenda
