/*
 * Builds the to-do settings: the task source, the number of tasks in the strip, a field for new
 * tasks and two task lists. Edits go to the manager or the settings store, and the lists are not
 * changed directly. The manager's signals lead to showTasks, which passes both lists to their
 * models, and the models' row signals lead to fitList, which sizes and hides each view. The page
 * does not scroll its lists separately; each gets the height of its rows.
 */
#include "widgets/agenda/TodosSettingsPage.h"

#include "strip/TextStyle.h"
#include "widgets/agenda/TodoTaskList.h"

#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/TodoManager.h"
#include "widgets/agenda/TodoSettings.h"

#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::agenda {

TodosSettingsPage::TodosSettingsPage(TodoViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("todosSettingsSection"));
    using Store = settings::WidgetSettingsStore;
    Store& store = m_services.store;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QGroupBox* source = makeSection(QStringLiteral("Source"), this);
    QCheckBox* reminders =
        makeSettingToggle(QStringLiteral("Calendar Tasks"), store, todoSettings::useReminders, source);
    reminders->setObjectName(QStringLiteral("useReminders"));
    source->layout()->addWidget(reminders);
    m_refreshReminders = new QPushButton(QStringLiteral("Refresh Calendar Tasks"), source);
    m_refreshReminders->setObjectName(QStringLiteral("refreshReminders"));
    platform::setSymbolIcon(m_refreshReminders, QStringLiteral("arrow.clockwise"), 14);
    connect(m_refreshReminders, &QPushButton::clicked, this, [this] { m_services.manager.refreshReminders(); });
    source->layout()->addWidget(m_refreshReminders);
    m_refreshReminders->setVisible(todoSettings::useReminders.get(store));
    // Switching the setting either way also triggers a refresh, so the manager can act on the new
    // source at once instead of waiting for the button or the next show.
    todoSettings::useReminders.onChange(store, this, [this] {
        m_refreshReminders->setVisible(todoSettings::useReminders.get(m_services.store));
        m_services.manager.refreshReminders();
    });
    layout->addWidget(source);

    QGroupBox* display = makeSection(QStringLiteral("Display"), this);
    // The stepper limits the number of tasks to the range 1 to 20.
    display->layout()->addWidget(
        makeSettingStepper(QStringLiteral("Tasks in the strip"), store, todoSettings::count, 1, 20, display));
    layout->addWidget(display);

    QGroupBox* add = makeSection(QStringLiteral("Add task"), this);
    const AddRow addRow = makeAddRow(QStringLiteral("Add a task\u2026"), 18, add);
    m_field = addRow.field;
    m_field->setObjectName(QStringLiteral("newTodoText"));
    m_add = addRow.button;
    m_add->setObjectName(QStringLiteral("addTask"));
    add->layout()->addWidget(addRow.row);
    // Return and the button share one slot, so both apply the same trimming and the same check for
    // blank text.
    connect(m_field, &QLineEdit::returnPressed, this, &TodosSettingsPage::addTask);
    connect(m_add, &QPushButton::clicked, this, &TodosSettingsPage::addTask);
    layout->addWidget(add);

    auto* tasks = makeSection(QStringLiteral("Tasks"), this);
    m_tasks = tasks;
    m_reminderModel = new TodoTaskListModel(m_services.manager, false, this);
    m_localModel = new TodoTaskListModel(m_services.manager, true, this);
    auto* reminderList = new TodoTaskListView(*m_reminderModel, tasks);
    reminderList->setObjectName(QStringLiteral("reminderTasks"));
    auto* localList = new TodoTaskListView(*m_localModel, tasks);
    localList->setObjectName(QStringLiteral("localTasks"));
    m_reminderList = reminderList;
    m_localList = localList;
    for (TodoTaskListView* list : {reminderList, localList}) {
        list->onToggle = [this](const TodoItem& item) { m_services.manager.toggleTodo(item); };
        // Both lists can share this handler because removeLocalTodo ignores items that carry a
        // reminderId.
        list->onRemove = [this](const TodoItem& item) { removeLocalTodo(item); };
        tasks->layout()->addWidget(list);
        // Only a change in the number of rows, or of rows with a second line, changes the height.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(list->model(), signal, this, [this, list] { fitList(list); });
        // A task that gains or loses its second line changes no row count, so data changes have to
        // refit the list as well.
        connect(list->model(), &QAbstractItemModel::dataChanged, this, [this, list] { fitList(list); });
    }
    layout->addWidget(tasks);
    layout->addStretch(1);

    connect(&m_services.manager, &TodoManager::localTodosChanged, this, &TodosSettingsPage::showTasks);
    connect(&m_services.manager, &TodoManager::reminderTodosChanged, this, &TodosSettingsPage::showTasks);
    // The models are filled before the lists are measured. The explicit fits are needed because a
    // list that starts empty inserts no rows, sends no signal and would otherwise stay visible.
    showTasks();
    fitList(m_reminderList);
    fitList(m_localList);
}

void TodosSettingsPage::showTasks()
{
    m_reminderModel->setItems(m_services.manager.reminderTodos());
    m_localModel->setItems(m_services.manager.localTodos());
    // The whole section disappears only when both lists are empty; with one empty, fitList hides
    // just that list.
    m_tasks->setVisible(!m_services.manager.localTodos().isEmpty() || !m_services.manager.reminderTodos().isEmpty());
}

void TodosSettingsPage::fitList(QListView* list)
{
    const int height = static_cast<TodoTaskListView*>(list)->rowsHeight() + 2 * list->frameWidth();
    // Both values are compared because the current height may match by chance before it has been
    // fixed. When both agree, the layout is left undisturbed.
    if (list->height() != height || list->minimumHeight() != height)
        list->setFixedHeight(height);
    list->setVisible(list->model()->rowCount() > 0);
}

void TodosSettingsPage::addTask()
{
    const QString text = platform::trimmedSpacesAndTabs(m_field->text());
    // Text that is blank after trimming adds nothing and stays in the field; the field is cleared
    // only after a task has been handed over.
    if (text.isEmpty())
        return;
    m_services.manager.addTodo(text);
    m_field->clear();
}

void TodosSettingsPage::removeLocalTodo(const TodoItem& item)
{
    // Reminder items are not in the local list, so they are turned away before it is touched.
    if (item.reminderId)
        return;
    // Matching is by id, not by title, so another task with the same wording stays. The inner
    // lambdas hold the item by reference, which requires the edit to run before this call returns.
    m_services.manager.modifyLocalTodos(
        [&](QList<TodoItem>& todos) { todos.removeIf([&](const TodoItem& t) { return t.id == item.id; }); });
}

void TodosSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the page is shown it asks for current reminders; changes then arrive through the
    // connected signals.
    m_services.manager.refreshReminders();
}

} // namespace tessarine::widgets::agenda

#include "moc_TodosSettingsPage.cpp"
