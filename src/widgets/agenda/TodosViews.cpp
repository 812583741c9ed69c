/*
 * Builds the to-do views: task rows, the popover list, the animated strip line and the larger
 * widget. They read their tasks from the shared manager, send clicks back to it as toggles, and
 * redraw or rebuild when its signals or the two settings fire. The popover and the widget throw
 * their rows away and create new ones on each change. The strip line keeps a phase instead: one
 * click runs a chain of delayed steps, each valid only while its token matches the completion
 * counter.
 */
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
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

namespace {

// Both are pixel sizes passed to systemFont; rows also derive the size of their check mark from
// theirs.
constexpr double kSubheadline = 12;
constexpr double kCaption = 11;

} // namespace

QPushButton* makeTodoTaskButton(const TodoItem& item, double pixelSize, int lines, QWidget* parent)
{
    auto* button = new RowButton(parent);
    // The name is built from the title, so two tasks with the same title share it; it does not
    // identify one row.
    button->setObjectName(QStringLiteral("task:") + item.title);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(new TodoRowLabel(item, pixelSize, lines, button));
    return button;
}

// --- TodoRowLabel --------------------------------------------------------------------------------

TodoRowLabel::TodoRowLabel(const TodoItem& item, double pixelSize, int maximumLines, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The mark is 2 larger than the text, so a 12 px title gets a mark of size 14.
    m_mark = new SymbolView(item.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                            pixelSize + 2, this);
    if (item.isCompleted)
        m_mark->setColor(QColor(52, 199, 89));
    else
        m_mark->setSecondary(true);
    layout->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_title = new QLabel(item.title, this);
    // Titles are shown as typed; without this QLabel would guess the format and could render a
    // title with tags as rich text.
    m_title->setTextFormat(Qt::PlainText);
    QFont font = systemFont(pixelSize);
    font.setStrikeOut(item.isCompleted);
    m_title->setFont(font);
    // Wrapping starts at two lines. With maximumLines at 0 or below the title stays on one line
    // and gets no height limit.
    m_title->setWordWrap(maximumLines > 1);
    // The cap hides whatever wraps past the allowed lines. With a line spacing of 15 and two lines
    // it is 15 × 2 + 1 = 31.
    if (maximumLines > 0)
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * maximumLines + 1);
    // Set before applyColors, which reads it to decide whether the title is dimmed.
    m_completed = item.isCompleted;
    applyColors();
    layout->addWidget(m_title, 1);
    // Without this the label would take the clicks meant for the button it lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Open titles are left alone and keep the colour they inherit. For completed ones the colour is
// computed from the row's own palette, so it has to be worked out again whenever that palette
// changes.
void TodoRowLabel::applyColors()
{
    // Completed titles are secondary in whatever palette the row sits in.
    if (m_completed)
        setTextColor(m_title, secondaryColor(palette()));
}

// Follows a palette change, such as a switch between light and dark, which would otherwise leave
// completed titles in a colour computed from the old palette.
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
    // The body is as wide as the viewport, so long titles wrap within the row's two lines instead
    // of running sideways.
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
    // The first fill comes last, when m_list exists and later changes are already subscribed to.
    rebuild();
}

// Replaces the whole content instead of comparing old and new rows. m_rows and m_empty refer to
// widgets of the previous content, so they are reset together with the layout. Afterwards either
// m_empty is set or m_rows has one button per visible task, not both.
void TodosMenuBarPopoverContent::rebuild()
{
    clearLayout(m_list);
    m_rows.clear();
    m_empty = nullptr;
    // The new widgets need the scrolled body as parent, not this widget, because the layout
    // belongs to the body.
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
        QPushButton* row = makeTodoTaskButton(item, kSubheadline, 2, body);
        // The item is captured by value, since the list it comes from is gone when the click
        // arrives. The toggle therefore receives the task as it was when the row was built.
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
    // A new scale changes both the symbol and the font, and redraw is where both sizes are
    // applied.
    connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &TodosMenuBarView::redraw);
    todoSettings::count.onChange(m_services.store, this, [this] { redraw(); });
    todoSettings::useReminders.onChange(m_services.store, this, [this] { redraw(); });
    redraw();
}

TodosMenuBarView::~TodosMenuBarView()
{
    // Done here, while m_anchor still exists: the child objects are destroyed only after this body
    // has run. A null popover is harmless to delete.
    delete popover();
}

double TodosMenuBarView::symbolPixelSize() const
{
    return 17 * (m_preview ? 1.0 : m_services.store.tessarineMenuBarScale());
}

double TodosMenuBarView::textPixelSize() const
{
    // The configuration preview keeps a fixed size: with a scale of 2 the strip uses 26 px text
    // and the preview 13.
    return 13 * (m_preview ? 1.0 : m_services.store.tessarineMenuBarScale());
}

std::optional<TodoItem> TodosMenuBarView::firstIncompleteTodo() const
{
    // The manager's order decides: with a done task first and two open ones after it, the second
    // entry is the result.
    for (const TodoItem& item : m_services.manager.visibleTodos()) {
        if (!item.isCompleted)
            return item;
    }
    return std::nullopt;
}

std::optional<TodoItem> TodosMenuBarView::displayedTodo() const
{
    // Only the idle phase looks at the live list. In the others the task stored in the phase
    // counts, even if the list has changed since.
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
        // The prefix is counted in graphemes, as in beginClearing and typeStep, so a character
        // made of several code units, such as an emoji, vanishes or appears whole.
        return platform::graphemePrefix(m_phase.task.title, m_clearingIndex);
    case TodoDisplayPhase::Kind::typing:
        return platform::graphemePrefix(m_phase.task.title, m_phase.typed);
    }
    return {};
}

bool TodosMenuBarView::isAllDone() const
{
    // Needs both the idle phase and no open task. Finishing the last task therefore plays its tick
    // and erasing first, and "All done" follows.
    return m_phase.kind == TodoDisplayPhase::Kind::idle && !firstIncompleteTodo();
}

void TodosMenuBarView::completeCurrentTodo()
{
    // A call during a running sequence is ignored. Otherwise it would complete another task while
    // the line still shows the previous one.
    if (m_phase.kind != TodoDisplayPhase::Kind::idle)
        return;
    const std::optional<TodoItem> task = firstIncompleteTodo();
    if (!task)
        return;
    m_services.manager.toggleTodo(*task);
    // Every step of this run carries the new number. Raising the counter makes steps with an older
    // number return without touching the phase.
    const int token = ++m_completionCounter;
    // Finds the task again by id to get its state after the toggle. If it has left the visible
    // list there is nothing to animate, and the line stays idle.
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
    // Must come before setPhase, whose redraw already cuts the title at this index; a leftover 0
    // would blank the line at once.
    m_clearingIndex = platform::graphemeCount(task.title);
    setPhase({TodoDisplayPhase::Kind::clearing, task, 0});
    eraseStep(token, task);
}

void TodosMenuBarView::eraseStep(int token, const TodoItem& task)
{
    if (token != m_completionCounter)
        return;
    // Reached after the last character, or right away for an empty title. Erasing "Call" takes
    // four steps of 30 ms, and typing begins in the same call that finds 0.
    if (m_clearingIndex <= 0) {
        beginTyping(token);
        return;
    }
    m_services.schedule(std::chrono::milliseconds(kEraseStepMs), this, [this, token, task] {
        if (token != m_completionCounter)
            return;
        // The phase stays the same while only the index falls, so the line is redrawn here
        // directly instead of through setPhase.
        --m_clearingIndex;
        redraw();
        eraseStep(token, task);
    });
}

void TodosMenuBarView::beginTyping(int token)
{
    if (token != m_completionCounter)
        return;
    // Chosen after the erasing, so a task added or ticked in the meantime is taken into account.
    // With none left, going idle brings up "All done".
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
    // Title and count travel in the capture, so typing goes on with the same text even if the list
    // changes. "Tea" shows T, Te and Tea after 40, 80 and 120 ms; the check above then ends the
    // run.
    m_services.schedule(std::chrono::milliseconds(kTypeStepMs), this, [this, token, next, shown] {
        if (token != m_completionCounter)
            return;
        setPhase({TodoDisplayPhase::Kind::typing, next, shown + 1});
        typeStep(token, next, shown + 1);
    });
}

void TodosMenuBarView::setPhase(TodoDisplayPhase phase)
{
    // Phase changes go through here so that the line never shows an older phase; redraw reads the
    // new value, so it must come second.
    m_phase = std::move(phase);
    redraw();
}

void TodosMenuBarView::redraw()
{
    const bool allDone = isAllDone();
    // The erased title keeps the filled mark and the strike-out until it is gone; typing starts
    // with an open circle.
    const bool ticked = m_phase.kind == TodoDisplayPhase::Kind::completed
                        || m_phase.kind == TodoDisplayPhase::Kind::clearing;
    m_symbol->setSymbol(allDone ? QStringLiteral("checklist")
                                : ticked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_symbol->setPixelSize(symbolPixelSize());
    QFont font = systemFont(textPixelSize());
    font.setStrikeOut(ticked);
    m_text->setFont(font);
    const QString text = allDone ? QStringLiteral("All done") : displayedText();
    // Eliding uses the metrics of the font just set. The limit of 80 px is the same at every
    // scale, so bigger text is cut earlier.
    m_text->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, kTextWidth));
    m_text->setAlignment(allDone ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
    m_text->setMaximumWidth(kTextWidth);
    // Holds the line's width while characters come and go; "All done" drops the minimum.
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
    // A preview only displays tasks and does not ask the manager for a refresh when shown.
    if (!m_preview)
        m_services.manager.refreshReminders();
}

void TodosMenuBarView::setShowRightClickPopover(bool show)
{
    // Only a real change reaches the anchor, so right-clicking again with the popover open has no
    // effect.
    if (m_showRightClickPopover == show)
        return;
    m_showRightClickPopover = show;
    updatePopover();
}

void TodosMenuBarView::updatePopover()
{
    // The closing callback resets the flag, or the check in setShowRightClickPopover would swallow
    // the next request to open. The content is created by the last callback and receives its own
    // copy of the services.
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
    // The rows get a layout of their own, so rebuild can empty it without removing the hint above
    // or the stretch below.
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
    // These point at widgets of the list just cleared, so they must not outlive it.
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
    // The visible list is cut to the configured number: five tasks with a count of 3 give the
    // first three, and a count above five gives all five.
    for (const TodoItem& item : visible.mid(0, todoSettings::effectiveCount(m_services.store))) {
        QPushButton* row = makeTodoTaskButton(item, kSubheadline, 1, this);
        // The row keeps its own copy of the task, because the loop's item is gone by the time of a
        // click.
        connect(row, &QPushButton::clicked, this, [this, item] { m_services.manager.toggleTodo(item); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

void TodosWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asks for fresh reminders on each show; a resulting change comes back through the signals and
    // rebuilds the rows.
    m_services.manager.refreshReminders();
}

} // namespace tessarine::widgets::agenda
