#pragma once

#include "strip/KeyedListModel.h"
#include "strip/HoverKeptView.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/TodoItem.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

namespace tessarine::widgets::agenda {

class TodoManager;

// A list of tasks as rows of a model: the user's tasks (read-only order) or the local ones (moved by
// dragging, through the store). Kept in step with the store by `setItems`, by difference.
class TodoTaskListModel : public strip::KeyedListModel<TodoItem> {
public:
    enum Role { CompletedRole = Qt::UserRole + 1, CaptionRole, RemovableRole };

    TodoTaskListModel(TodoManager& manager, bool local, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    // A drag within the list: the store moves the task and the rows follow it.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

    bool isLocal() const { return m_local; }

private:
    TodoManager& m_manager;
    bool m_local;
};

// Paints a task row as the other task lists show one (a mark, the title struck through when done, under
// it when the next occurrence is for a repeating task just done) and, for a local task, a remove mark
// at the row's end. Nothing is built per row.
class TodoTaskDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TodoTaskDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of a row, with and without the line under its title.
    int rowHeight(bool withCaption) const;
    // Where a row's remove mark sits within the row's rectangle.
    QRect removeRect(const QRect& row) const;

private:
    QFont m_font;
    QFont m_small;
};

// A list of tasks as tall as its rows (the page scrolls, not the list). A click on a row ticks its task,
// a click on its remove mark removes it; Space or Return ticks the current task and Delete removes it.
class TodoTaskListView : public strip::HoverKeptView<QListView> {
    Q_OBJECT
public:
    TodoTaskListView(TodoTaskListModel& model, QWidget* parent = nullptr);

    // Called with the task a row stands for.
    std::function<void(const TodoItem&)> onToggle;
    std::function<void(const TodoItem&)> onRemove;

    // The height its rows take, counted from the model (no row is measured).
    int rowsHeight() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TodoTaskListModel& m_model;
    TodoTaskDelegate* m_delegate;
    QPersistentModelIndex m_pressed;
};

} // namespace tessarine::widgets::agenda
