/*
 * Lays out a fixed hint above a list of tasks and keeps that list in step with its sources. The
 * constructor builds both, creates the row keeper, then ties the manager's two change signals and
 * the two settings to rebuild, which reads the visible tasks afresh each time. Showing the widget
 * also asks the manager to refresh its reminders.
 */
#include "widgets/agenda/TodosWidgetView.h"

#include "platform/clock/Clock.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/TodoRowLabel.h"
#include "widgets/agenda/TodoSettings.h"
#include "widgets/agenda/TodoViewServices.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

namespace {

constexpr strip::TextStyle kTodoWidgetSubheadline = strip::TextStyle::subheadline;
constexpr strip::TextStyle kTodoWidgetCaption = strip::TextStyle::caption;

} // namespace

TodosWidgetView::TodosWidgetView(TodoViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("todosWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto* hint = new QLabel(
        QStringLiteral("Add tasks in Settings \u2192 Configure Tessarine \u2192 Todos. Turn on \"Calendar Tasks\" "
                       "to merge incomplete calendar tasks."),
        this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setFont(strip::textStyleFont(kTodoWidgetCaption));
    setSecondaryTextColor(hint);
    layout->addWidget(hint);
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    layout->addLayout(m_list);
    // Has to exist before the connections and the first rebuild below, because rebuild uses it
    // unchecked. The last callback only passes the toggle to the manager and redraws nothing
    // itself.
    m_rows = std::make_unique<TodoRows>(
        m_list, kTodoWidgetSubheadline, 1,
        [](QWidget* parent) {
            auto* empty = new QLabel(QStringLiteral("No tasks yet"), parent);
            empty->setFont(strip::textStyleFont(kTodoWidgetSubheadline));
            empty->setAlignment(Qt::AlignCenter);
            empty->setContentsMargins(0, 4, 0, 4);
            setSecondaryTextColor(empty);
            return empty;
        },
        [this](const TodoItem& item) { m_services.manager.toggleTodo(item); });
    // Takes up the spare height, so the hint and rows stay together at the top.
    layout->addStretch(1);
    connect(&m_services.manager, &TodoManager::localTodosChanged, this, &TodosWidgetView::rebuild);
    connect(&m_services.manager, &TodoManager::reminderTodosChanged, this, &TodosWidgetView::rebuild);
    todoSettings::count.onChange(m_services.store, this, [this] { rebuild(); });
    todoSettings::useReminders.onChange(m_services.store, this, [this] { rebuild(); });
    rebuild();
}

void TodosWidgetView::rebuild()
{
    const QList<TodoItem> visible = m_services.manager.visibleTodos();
    // A count beyond the end is harmless: with 3 visible tasks and a count of 5, mid returns all
    // 3, and with 8 it returns the first 5.
    m_rows->show(visible.mid(0, todoSettings::effectiveCount(m_services.store)), this);
}

void TodosWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.manager.refreshReminders();
}

} // namespace tessarine::widgets::agenda

#include "moc_TodosWidgetView.cpp"
