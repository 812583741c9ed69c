#include "widgets/agenda/TodosSettingsPage.h"

#include "strip/TextStyle.h"
#include "widgets/agenda/TodoRowLabel.h"

#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/TodoManager.h"
#include "widgets/agenda/TodoSettings.h"

#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::agenda {

namespace {

constexpr double kTodoPageCaption = 11;

// A list whose rows span its whole width, so a row's trailing button sits at the trailing edge.
class TodoTaskList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QListWidget::resizeEvent(event);
        for (int i = 0; i < count(); ++i)
            item(i)->setSizeHint(QSize(viewport()->width(), item(i)->sizeHint().height()));
    }
};

} // namespace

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
    m_refreshReminders->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), 14));
    connect(m_refreshReminders, &QPushButton::clicked, this, [this] { m_services.manager.refreshReminders(); });
    source->layout()->addWidget(m_refreshReminders);
    m_refreshReminders->setVisible(todoSettings::useReminders.get(store));
    todoSettings::useReminders.onChange(store, this, [this] {
        m_refreshReminders->setVisible(todoSettings::useReminders.get(m_services.store));
        m_services.manager.refreshReminders();
    });
    layout->addWidget(source);

    QGroupBox* display = makeSection(QStringLiteral("Display"), this);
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
    connect(m_field, &QLineEdit::returnPressed, this, &TodosSettingsPage::addTask);
    connect(m_add, &QPushButton::clicked, this, &TodosSettingsPage::addTask);
    layout->addWidget(add);

    auto* tasks = makeSection(QStringLiteral("Tasks"), this);
    m_tasks = tasks;
    m_reminderList = new TodoTaskList(tasks);
    m_reminderList->setObjectName(QStringLiteral("reminderTasks"));
    m_localList = new TodoTaskList(tasks);
    m_localList->setObjectName(QStringLiteral("localTasks"));
    m_localList->setDragDropMode(QAbstractItemView::InternalMove);
    m_localList->setDefaultDropAction(Qt::MoveAction);
    for (QListWidget* list : {m_reminderList, m_localList}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tasks->layout()->addWidget(list);
    }
    // A drop in the list moves the rows; the store takes the move and the list is rebuilt from it.
    connect(m_localList->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int end, const QModelIndex&, int row) {
                if (m_rebuilding)
                    return;
                QList<int> from;
                for (int i = start; i <= end; ++i)
                    from.append(i);
                QMetaObject::invokeMethod(
                    this, [this, from, row] { m_services.manager.moveTodos(from, row); }, Qt::QueuedConnection);
            });
    layout->addWidget(tasks);
    layout->addStretch(1);

    connect(&m_services.manager, &TodoManager::localTodosChanged, this, &TodosSettingsPage::rebuildTasks);
    connect(&m_services.manager, &TodoManager::reminderTodosChanged, this, &TodosSettingsPage::rebuildTasks);
    rebuildTasks();
}

void TodosSettingsPage::rebuildTasks()
{
    m_rebuilding = true;
    const auto fill = [this](QListWidget* list, const QList<TodoItem>& items, bool removable) {
        list->clear();
        for (const TodoItem& item : items) {
            auto* entry = new QListWidgetItem(list);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("taskRow:") + item.title);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(4, 2, 4, 2);
            QPushButton* toggle = makeTodoTaskButton(item, strip::TextStyle::body, 0, row);
            connect(toggle, &QPushButton::clicked, this, [this, item] { m_services.manager.toggleTodo(item); });
            rowLayout->addWidget(toggle, 1);
            if (removable) {
                QPushButton* remove = makeSymbolButton(QStringLiteral("xmark.circle.fill"), kTodoPageCaption + 2, row);
                remove->setObjectName(QStringLiteral("remove"));
                connect(remove, &QPushButton::clicked, this, [this, item] { removeLocalTodo(item); });
                rowLayout->addWidget(remove);
            }
            entry->setSizeHint(
                QSize(std::max(list->viewport()->width(), row->sizeHint().width()), row->sizeHint().height()));
            list->setItemWidget(entry, row);
        }
        list->setFixedHeight(list->sizeHintForRow(0) * int(items.size()) + 2 * list->frameWidth());
        list->setVisible(!items.isEmpty());
    };
    fill(m_reminderList, m_services.manager.reminderTodos(), false);
    fill(m_localList, m_services.manager.localTodos(), true);
    m_tasks->setVisible(!m_services.manager.localTodos().isEmpty() || !m_services.manager.reminderTodos().isEmpty());
    m_rebuilding = false;
}

void TodosSettingsPage::addTask()
{
    const QString text = platform::trimmedSpacesAndTabs(m_field->text());
    if (text.isEmpty())
        return;
    m_services.manager.addTodo(text);
    m_field->clear();
}

void TodosSettingsPage::removeLocalTodo(const TodoItem& item)
{
    if (item.reminderId)
        return;
    m_services.manager.modifyLocalTodos(
        [&](QList<TodoItem>& todos) { todos.removeIf([&](const TodoItem& t) { return t.id == item.id; }); });
}

void TodosSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.manager.refreshReminders();
}

} // namespace tessarine::widgets::agenda
