#pragma once

#include "widgets/agenda/TodoViewServices.h"

#include <QWidget>

class QLineEdit;
class QListView;
class QPushButton;

namespace tessarine::widgets::agenda {

class TodoTaskListModel;

// The todos page in the configure window: task source, tasks on the strip, adding, removing,
// reordering and ticking tasks. Each list of tasks is one view over a model kept in step with the
// store by difference, so thousands of tasks cost one widget and a poll that finds nothing new costs
// nothing.
class TodosSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit TodosSettingsPage(TodoViewServices services, QWidget* parent = nullptr);

    QLineEdit* newTodoField() const { return m_field; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* refreshRemindersButton() const { return m_refreshReminders; }
    QWidget* tasksSection() const { return m_tasks; }
    QListView* reminderList() const { return m_reminderList; }
    QListView* localList() const { return m_localList; }

    void addTask();
    void removeLocalTodo(const TodoItem& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTasks();
    void fitList(QListView* list);

    TodoViewServices m_services;
    QLineEdit* m_field = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_refreshReminders = nullptr;
    QWidget* m_tasks = nullptr;
    QListView* m_reminderList = nullptr;
    QListView* m_localList = nullptr;
    TodoTaskListModel* m_reminderModel = nullptr;
    TodoTaskListModel* m_localModel = nullptr;
};

} // namespace tessarine::widgets::agenda
