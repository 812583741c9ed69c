#include "widgets/agenda/TodosMenuBarPopoverContent.h"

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
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

namespace {

constexpr strip::TextStyle kTodoPopoverSubheadline = strip::TextStyle::subheadline;

} // namespace

TodosMenuBarPopoverContent::TodosMenuBarPopoverContent(TodoViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("todosPopoverContent"));
    setMinimumSize(220, 120);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The keys can rest on it to scroll: a screen reader hears what it lists.
    scroll->setAccessibleName(QStringLiteral("To-dos"));
    // The body takes on the viewport's width. With the horizontal bar switched off below, content
    // wider than that could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(280);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(6);
    m_list->setAlignment(Qt::AlignTop);
    scroll->setWidget(body);
    // Must exist before the first rebuild at the end of the constructor, which uses m_rows without
    // a null check.
    m_rows = std::make_unique<TodoRows>(
        m_list, kTodoPopoverSubheadline, 2,
        [](QWidget* parent) {
            auto* empty = new QLabel(QStringLiteral("No tasks"), parent);
            empty->setFont(strip::textStyleFont(kTodoPopoverSubheadline));
            setSecondaryTextColor(empty);
            return empty;
        },
        [this](const TodoItem& item) { m_services.manager.toggleTodo(item); });
    outer->addWidget(scroll);
    connect(&m_services.manager, &TodoManager::localTodosChanged, this, &TodosMenuBarPopoverContent::rebuild);
    connect(&m_services.manager, &TodoManager::reminderTodosChanged, this, &TodosMenuBarPopoverContent::rebuild);
    todoSettings::count.onChange(m_services.store, this, [this] { rebuild(); });
    todoSettings::useReminders.onChange(m_services.store, this, [this] { rebuild(); });
    rebuild();
}

void TodosMenuBarPopoverContent::rebuild()
{
    // parentWidget gives the scroll area's body, because the constructor installed m_list on it.
    m_rows->show(m_services.manager.visibleTodos(), m_list->parentWidget());
}

} // namespace tessarine::widgets::agenda

#include "moc_TodosMenuBarPopoverContent.cpp"
