#pragma once

#include "strip/KeyedWidgets.h"
#include "strip/SymbolView.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/TodoManager.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::agenda {

using strip::SymbolView;

// A task as a flat button as wide as its row: its mark and its title on up to `lines` lines (0: no limit).
QPushButton* makeTodoTaskButton(const TodoItem& item, strip::TextStyle style, int lines, QWidget* parent);

// The rows of a task list, kept by task: ticking one task or adding one remakes that task's row only,
// so the row under the pointer stays the one the user clicks. With no tasks, a line says so instead.
class TodoRows {
public:
    TodoRows(QVBoxLayout* layout, strip::TextStyle style, int lines, std::function<QLabel*(QWidget*)> makeEmpty,
             std::function<void(const TodoItem&)> toggle);

    void show(const QList<TodoItem>& items, QWidget* parent);
    QList<QPushButton*> rows() const { return m_rows.widgets(); }
    QLabel* emptyLabel() const { return m_empty; }

private:
    QVBoxLayout* m_layout;
    strip::TextStyle m_style;
    int m_lines;
    std::function<QLabel*(QWidget*)> m_makeEmpty;
    std::function<void(const TodoItem&)> m_toggle;
    strip::KeyedWidgets<QPushButton> m_rows;
    QLabel* m_empty = nullptr;
};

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
