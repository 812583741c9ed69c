#pragma once

#include "widgets/agenda/TodoViewServices.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessarine::widgets::agenda {

// The todos page in the configure window: task source, tasks on the strip, adding, removing,
// reordering and ticking tasks.
class TodosSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit TodosSettingsPage(TodoViewServices services, QWidget* parent = nullptr);

    QLineEdit* newTodoField() const { return m_field; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* refreshRemindersButton() const { return m_refreshReminders; }
    QWidget* tasksSection() const { return m_tasks; }
    QListWidget* reminderList() const { return m_reminderList; }
    QListWidget* localList() const { return m_localList; }

    void addTask();
    void removeLocalTodo(const TodoItem& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildTasks();

    TodoViewServices m_services;
    QLineEdit* m_field = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_refreshReminders = nullptr;
    QWidget* m_tasks = nullptr;
    QListWidget* m_reminderList = nullptr;
    QListWidget* m_localList = nullptr;
    bool m_rebuilding = false;
};

} // namespace tessarine::widgets::agenda
