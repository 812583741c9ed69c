#include "widgets/agenda/TodosViews.h"

#include "widgets/agenda/TodoSettings.h"

#include "widgets/agenda/AgendaViewKit.h"

#include "platform/clock/Clock.h"
#include "platform/words/PlatformWords.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

namespace {

constexpr double kSubheadline = 12;
constexpr double kCaption = 11;

QPushButton* makeTaskButton(const TodoItem& item, double pixelSize, int lines, QWidget* parent)
{
    auto* button = new RowButton(parent);
    button->setObjectName(QStringLiteral("task:") + item.title);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(new TodoRowLabel(item, pixelSize, lines, button));
    return button;
}

// A list whose rows span its whole width, so a row's trailing button sits at the trailing edge.
class TaskList : public QListWidget {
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

// --- TodoRowLabel --------------------------------------------------------------------------------

TodoRowLabel::TodoRowLabel(const TodoItem& item, double pixelSize, int maximumLines, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_mark = new SymbolView(item.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                            pixelSize + 2, this);
    if (item.isCompleted)
        m_mark->setColor(QColor(52, 199, 89));
    else
        m_mark->setSecondary(true);
    layout->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_title = new QLabel(item.title, this);
    m_title->setTextFormat(Qt::PlainText);
    QFont font = systemFont(pixelSize);
    font.setStrikeOut(item.isCompleted);
    m_title->setFont(font);
    m_title->setWordWrap(maximumLines > 1);
    if (maximumLines > 0)
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * maximumLines + 1);
    m_completed = item.isCompleted;
    applyColors();
    layout->addWidget(m_title, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TodoRowLabel::applyColors()
{
    // Completed titles are secondary in whatever palette the row sits in.
    if (m_completed)
        setTextColor(m_title, secondaryColor(palette()));
}

void TodoRowLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

QString TodoRowLabel::title() const
{
    return m_title->text();
}

// --- TodosMenuBarPopoverContent ------------------------------------------------------------------

TodosMenuBarPopoverContent::TodosMenuBarPopoverContent(TodoViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("todosPopoverContent"));
    setMinimumSize(220, 120);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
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
    outer->addWidget(scroll);
    connect(&m_services.manager, &TodoManager::localTodosChanged, this, &TodosMenuBarPopoverContent::rebuild);
    connect(&m_services.manager, &TodoManager::reminderTodosChanged, this, &TodosMenuBarPopoverContent::rebuild);
    todoSettings::count.onChange(m_services.store, this, [this] { rebuild(); });
    todoSettings::useReminders.onChange(m_services.store, this, [this] { rebuild(); });
    rebuild();
}

void TodosMenuBarPopoverContent::rebuild()
{
    clearLayout(m_list);
    m_rows.clear();
    m_empty = nullptr;
    QWidget* body = m_list->parentWidget();
    const QList<TodoItem> visible = m_services.manager.visibleTodos();
    if (visible.isEmpty()) {
        m_empty = new QLabel(QStringLiteral("No tasks"), body);
        m_empty->setFont(systemFont(kSubheadline));
        setSecondaryTextColor(m_empty);
        m_list->addWidget(m_empty);
        return;
    }
    for (const TodoItem& item : visible) {
        QPushButton* row = makeTaskButton(item, kSubheadline, 2, body);
        connect(row, &QPushButton::clicked, this, [this, item] { m_services.manager.toggleTodo(item); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

// --- TodosMenuBarView ----------------------------------------------------------------------------

TodosMenuBarView::TodosMenuBarView(TodoViewServices services, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("todosMenuBarView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new RowButton(this);
    m_button->setObjectName(QStringLiteral("taskButton"));
    auto* row = new QHBoxLayout(m_button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_symbol = new SymbolView(QStringLiteral("circle"), 17, m_button);
    row->addWidget(m_symbol);
    m_text = new QLabel(m_button);
    m_text->setObjectName(QStringLiteral("taskText"));
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text);
    row->addStretch(1);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!isAllDone())
            completeCurrentTodo();
    });
    strip::overlayRightClickHandler(this, [this] { setShowRightClickPopover(true); });
    m_anchor = new strip::PopoverAnchor(this, {kPopoverSize, true, false});

    connect(&m_services.manager, &TodoManager::localTodosChanged, this, &TodosMenuBarView::redraw);
    connect(&m_services.manager, &TodoManager::reminderTodosChanged, this, &TodosMenuBarView::redraw);
    connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &TodosMenuBarView::redraw);
    todoSettings::count.onChange(m_services.store, this, [this] { redraw(); });
    todoSettings::useReminders.onChange(m_services.store, this, [this] { redraw(); });
    redraw();
}

TodosMenuBarView::~TodosMenuBarView()
{
    delete popover();
}

double TodosMenuBarView::symbolPixelSize() const
{
    return 17 * (m_preview ? 1.0 : m_services.store.tessarineMenuBarScale());
}

double TodosMenuBarView::textPixelSize() const
{
    return 13 * (m_preview ? 1.0 : m_services.store.tessarineMenuBarScale());
}

std::optional<TodoItem> TodosMenuBarView::firstIncompleteTodo() const
{
    for (const TodoItem& item : m_services.manager.visibleTodos()) {
        if (!item.isCompleted)
            return item;
    }
    return std::nullopt;
}

std::optional<TodoItem> TodosMenuBarView::displayedTodo() const
{
    if (m_phase.kind == TodoDisplayPhase::Kind::idle)
        return firstIncompleteTodo();
    return m_phase.task;
}

QString TodosMenuBarView::displayedText() const
{
    switch (m_phase.kind) {
    case TodoDisplayPhase::Kind::idle: {
        const std::optional<TodoItem> first = firstIncompleteTodo();
        return first ? first->title : QString();
    }
    case TodoDisplayPhase::Kind::completed:
        return m_phase.task.title;
    case TodoDisplayPhase::Kind::clearing:
        return platform::graphemePrefix(m_phase.task.title, m_clearingIndex);
    case TodoDisplayPhase::Kind::typing:
        return platform::graphemePrefix(m_phase.task.title, m_phase.typed);
    }
    return {};
}

bool TodosMenuBarView::isAllDone() const
{
    return m_phase.kind == TodoDisplayPhase::Kind::idle && !firstIncompleteTodo();
}

void TodosMenuBarView::completeCurrentTodo()
{
    if (m_phase.kind != TodoDisplayPhase::Kind::idle)
        return;
    const std::optional<TodoItem> task = firstIncompleteTodo();
    if (!task)
        return;
    m_services.manager.toggleTodo(*task);
    const int token = ++m_completionCounter;
    for (const TodoItem& item : m_services.manager.visibleTodos()) {
        if (item.id == task->id) {
            setPhase({TodoDisplayPhase::Kind::completed, item, 0});
            m_services.schedule(std::chrono::milliseconds(kCompletedMs), this, [this, token, item] { beginClearing(token, item); });
            return;
        }
    }
}

void TodosMenuBarView::beginClearing(int token, const TodoItem& task)
{
    if (token != m_completionCounter)
        return;
    m_clearingIndex = platform::graphemeCount(task.title);
    setPhase({TodoDisplayPhase::Kind::clearing, task, 0});
    eraseStep(token, task);
}

void TodosMenuBarView::eraseStep(int token, const TodoItem& task)
{
    if (token != m_completionCounter)
        return;
    if (m_clearingIndex <= 0) {
        beginTyping(token);
        return;
    }
    m_services.schedule(std::chrono::milliseconds(kEraseStepMs), this, [this, token, task] {
        if (token != m_completionCounter)
            return;
        --m_clearingIndex;
        redraw();
        eraseStep(token, task);
    });
}

void TodosMenuBarView::beginTyping(int token)
{
    if (token != m_completionCounter)
        return;
    const std::optional<TodoItem> next = firstIncompleteTodo();
    if (!next) {
        setPhase(TodoDisplayPhase::idle());
        return;
    }
    setPhase({TodoDisplayPhase::Kind::typing, *next, 0});
    typeStep(token, *next, 0);
}

void TodosMenuBarView::typeStep(int token, const TodoItem& next, qsizetype shown)
{
    if (token != m_completionCounter)
        return;
    // An empty title (a hand-edited list can hold one) has nothing to type: the line goes back to idle.
    if (shown >= platform::graphemeCount(next.title)) {
        setPhase(TodoDisplayPhase::idle());
        return;
    }
    m_services.schedule(std::chrono::milliseconds(kTypeStepMs), this, [this, token, next, shown] {
        if (token != m_completionCounter)
            return;
        setPhase({TodoDisplayPhase::Kind::typing, next, shown + 1});
        typeStep(token, next, shown + 1);
    });
}

void TodosMenuBarView::setPhase(TodoDisplayPhase phase)
{
    m_phase = std::move(phase);
    redraw();
}

void TodosMenuBarView::redraw()
{
    const bool allDone = isAllDone();
    const bool ticked = m_phase.kind == TodoDisplayPhase::Kind::completed
                        || m_phase.kind == TodoDisplayPhase::Kind::clearing;
    m_symbol->setSymbol(allDone ? QStringLiteral("checklist")
                                : ticked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_symbol->setPixelSize(symbolPixelSize());
    QFont font = systemFont(textPixelSize());
    font.setStrikeOut(ticked);
    m_text->setFont(font);
    const QString text = allDone ? QStringLiteral("All done") : displayedText();
    m_text->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, kTextWidth));
    m_text->setAlignment(allDone ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
    m_text->setMaximumWidth(kTextWidth);
    m_button->setMinimumWidth(allDone ? 0 : 100);
    // Clicks count only while nothing plays; "All done" has no click.
    m_button->setAttribute(Qt::WA_TransparentForMouseEvents, allDone || m_phase.kind != TodoDisplayPhase::Kind::idle);
    m_button->setCursor(allDone ? Qt::ArrowCursor : Qt::PointingHandCursor);
    adjustSize();
    updateGeometry();
}

void TodosMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_preview)
        m_services.manager.refreshReminders();
}

void TodosMenuBarView::setShowRightClickPopover(bool show)
{
    if (m_showRightClickPopover == show)
        return;
    m_showRightClickPopover = show;
    updatePopover();
}

void TodosMenuBarView::updatePopover()
{
    m_anchor->updatePopover(
        m_showRightClickPopover, [this] { m_showRightClickPopover = false; },
        [this] { return new TodosMenuBarPopoverContent(m_services); });
}

QWidget* TodosMenuBarView::popover() const
{
    return m_anchor->popover();
}

// --- TodosWidgetView -----------------------------------------------------------------------------

TodosWidgetView::TodosWidgetView(TodoViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("todosWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto* hint = new QLabel(platform::platformWords(QStringLiteral(
                                "Add tasks in Settings \u2192 Configure Tessarine \u2192 Todos. Turn on \"Apple Reminders\" "
                                "to merge incomplete Reminders.")),
                            this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setFont(systemFont(kCaption));
    setSecondaryTextColor(hint);
    layout->addWidget(hint);
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    layout->addLayout(m_list);
    layout->addStretch(1);
    connect(&m_services.manager, &TodoManager::localTodosChanged, this, &TodosWidgetView::rebuild);
    connect(&m_services.manager, &TodoManager::reminderTodosChanged, this, &TodosWidgetView::rebuild);
    todoSettings::count.onChange(m_services.store, this, [this] { rebuild(); });
    todoSettings::useReminders.onChange(m_services.store, this, [this] { rebuild(); });
    rebuild();
}

void TodosWidgetView::rebuild()
{
    clearLayout(m_list);
    m_rows.clear();
    m_empty = nullptr;
    const QList<TodoItem> visible = m_services.manager.visibleTodos();
    if (visible.isEmpty()) {
        m_empty = new QLabel(QStringLiteral("No tasks yet"), this);
        m_empty->setFont(systemFont(kSubheadline));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setContentsMargins(0, 4, 0, 4);
        setSecondaryTextColor(m_empty);
        m_list->addWidget(m_empty);
        return;
    }
    for (const TodoItem& item : visible.mid(0, todoSettings::effectiveCount(m_services.store))) {
        QPushButton* row = makeTaskButton(item, kSubheadline, 1, this);
        connect(row, &QPushButton::clicked, this, [this, item] { m_services.manager.toggleTodo(item); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

void TodosWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.manager.refreshReminders();
}

// --- TodosSettingsPage ------------------------------------------------------------------------

TodosSettingsPage::TodosSettingsPage(TodoViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("todosSettingsSection"));
    using Store = settings::WidgetSettingsStore;
    Store& store = m_services.store;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QGroupBox* source = makeSection(QStringLiteral("Source"), this);
    QCheckBox* reminders = makeSettingToggle(platform::platformWords(QStringLiteral("Apple Reminders")), store,
                                             todoSettings::useReminders, source);
    reminders->setObjectName(QStringLiteral("useReminders"));
    source->layout()->addWidget(reminders);
    m_refreshReminders = new QPushButton(QStringLiteral("Refresh Reminders"), source);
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
    display->layout()->addWidget(makeSettingStepper(QStringLiteral("Tasks in the strip"), store, todoSettings::count,
                                                    1, 20, display));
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
    m_reminderList = new TaskList(tasks);
    m_reminderList->setObjectName(QStringLiteral("reminderTasks"));
    m_localList = new TaskList(tasks);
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
                QMetaObject::invokeMethod(this, [this, from, row] { m_services.manager.moveTodos(from, row); },
                                          Qt::QueuedConnection);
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
            QPushButton* toggle = makeTaskButton(item, 13, 0, row);
            connect(toggle, &QPushButton::clicked, this, [this, item] { m_services.manager.toggleTodo(item); });
            rowLayout->addWidget(toggle, 1);
            if (removable) {
                QPushButton* remove = makeSymbolButton(QStringLiteral("xmark.circle.fill"), kCaption + 2, row);
                remove->setObjectName(QStringLiteral("remove"));
                connect(remove, &QPushButton::clicked, this, [this, item] { removeLocalTodo(item); });
                rowLayout->addWidget(remove);
            }
            entry->setSizeHint(QSize(std::max(list->viewport()->width(), row->sizeHint().width()), row->sizeHint().height()));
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
