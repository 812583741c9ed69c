/*
 * Draws one line with the first open task and plays a timed sequence when it is clicked.
 * completeCurrentTodo toggles the task and starts the chain: ticked, erased character by
 * character, next task typed in, idle again. Each step schedules the following one through the
 * services' scheduler and carries a token that must still equal m_completionCounter. m_phase and
 * m_clearingIndex hold the state, and redraw derives the whole look of the line from them, the
 * manager and the settings. A right click opens the task list in a popover.
 */
#include "widgets/agenda/TodosMenuBarView.h"

#include "platform/clock/Clock.h"
#include "platform/words/PlainText.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/TodoSettings.h"
#include "widgets/agenda/TodosMenuBarPopoverContent.h"
#include "widgets/agenda/TodoViewServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessarine::widgets::agenda {

namespace {

// The line shows a dozen characters. A longer title is erased and typed only this far, so the
// animation, one character a step, stays a few seconds long and each step lays out little.
constexpr qsizetype kAnimatedTitleChars = 100;

// The phases have to measure and cut the same string, so displayedText and the step counts both go
// through here. With 100 characters, erasing takes 100 × 30 ms = 3 s and typing 100 × 40 ms = 4 s.
QString lineTitle(const TodoItem& item)
{
    return platform::boundedOutsideText(item.title, kAnimatedTitleChars);
}

} // namespace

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
    // Titles are shown literally; QLabel's automatic format would render one that looks like HTML
    // as markup.
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text);
    row->addStretch(1);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!isAllDone())
            completeCurrentTodo();
    });
    strip::overlayRightClickHandler(this, [this] { setShowRightClickPopover(true); });
    m_anchor = new strip::PopoverAnchor(this, {kPopoverSize, true, false, std::nullopt});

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
    // The destructor body runs before QWidget destroys the children, so m_anchor can still be
    // asked for its popover. Deleting null does nothing, so no check is needed.
    delete popover();
}

double TodosMenuBarView::symbolPixelSize() const
{
    // The preview ignores the user's scale: at 1.5 the strip draws the symbol at 25.5 and the
    // preview at 17.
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

QString TodosMenuBarView::displayedText() const
{
    switch (m_phase.kind) {
    case TodoDisplayPhase::Kind::idle: {
        const std::optional<TodoItem> first = firstIncompleteTodo();
        return first ? lineTitle(*first) : QString();
    }
    case TodoDisplayPhase::Kind::completed:
        return lineTitle(m_phase.task);
    case TodoDisplayPhase::Kind::clearing:
        return platform::graphemePrefix(lineTitle(m_phase.task), m_clearingIndex);
    case TodoDisplayPhase::Kind::typing:
        return platform::graphemePrefix(lineTitle(m_phase.task), m_phase.typed);
    }
    return {};
}

bool TodosMenuBarView::isAllDone() const
{
    // While a sequence plays this is false even if no open task is left, so the last task is still
    // ticked and erased before "All done" appears.
    return m_phase.kind == TodoDisplayPhase::Kind::idle && !firstIncompleteTodo();
}

void TodosMenuBarView::completeCurrentTodo()
{
    if (m_phase.kind != TodoDisplayPhase::Kind::idle)
        return;
    const std::optional<TodoItem> task = firstIncompleteTodo();
    if (!task)
        return;
    // The list is read again after the toggle so that the phase holds the item as it is now. If
    // the task is no longer among the visible ones, no sequence starts and the phase stays idle.
    m_services.manager.toggleTodo(*task);
    const int token = ++m_completionCounter;
    for (const TodoItem& item : m_services.manager.visibleTodos()) {
        if (item.id == task->id) {
            setPhase({TodoDisplayPhase::Kind::completed, item, 0});
            // The callback runs after this function has returned, so it captures the item by
            // value.
            m_services.schedule(std::chrono::milliseconds(kCompletedMs), this,
                                [this, token, item] { beginClearing(token, item); });
            return;
        }
    }
}

void TodosMenuBarView::beginClearing(int token, const TodoItem& task)
{
    if (token != m_completionCounter)
        return;
    // Erasing counts down from the full length: "Milk" starts at 4 and shows "Mil", "Mi", "M" and
    // nothing, 4 × 30 ms = 120 ms in all. The index is set before setPhase because that redraws
    // with it at once.
    m_clearingIndex = platform::graphemeCount(lineTitle(task));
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
    // The next task is looked up only now, so changes made to the list during the tick and the
    // erasing count.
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
    if (shown >= platform::graphemeCount(lineTitle(next))) {
        setPhase(TodoDisplayPhase::idle());
        return;
    }
    m_services.schedule(std::chrono::milliseconds(kTypeStepMs), this, [this, token, next, shown] {
        if (token != m_completionCounter)
            return;
        // The phase is set before the next step is scheduled. For "Pay" it shows 1, 2 and 3
        // characters at 40 ms intervals; the call with shown = 3 then returns to idle without
        // another delay.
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
    const bool ticked =
        m_phase.kind == TodoDisplayPhase::Kind::completed || m_phase.kind == TodoDisplayPhase::Kind::clearing;
    m_symbol->setSymbol(allDone  ? QStringLiteral("checklist")
                        : ticked ? QStringLiteral("checkmark.circle.fill")
                                 : QStringLiteral("circle"));
    m_symbol->setPixelSize(symbolPixelSize());
    QFont font = systemFont(textPixelSize());
    font.setStrikeOut(ticked);
    m_text->setFont(font);
    const QString text = allDone ? QStringLiteral("All done") : displayedText();
    // The text is measured in the font it is drawn in, strike-out and scale included. kTextWidth
    // itself does not scale, so a larger font elides sooner.
    m_text->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, kTextWidth));
    // The accessible name takes the text before eliding, so a screen reader is not given the
    // shortened form.
    m_button->setAccessibleName(allDone ? text : QStringLiteral("Mark \u201c%1\u201d as done").arg(text));
    m_text->setAlignment(allDone ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
    m_text->setMaximumWidth(kTextWidth);
    // The minimum keeps the button from shrinking with each erased character; "All done" may take
    // just the room it needs.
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
    // Repeating the current state does nothing, so a second right click leaves an open popover
    // alone.
    if (m_showRightClickPopover == show)
        return;
    m_showRightClickPopover = show;
    updatePopover();
}

void TodosMenuBarView::updatePopover()
{
    // The first callback clears the flag without coming back here. If it stayed true after the
    // popover closed, the next right click would be dropped as no change.
    m_anchor->updatePopover(
        m_showRightClickPopover, [this] { m_showRightClickPopover = false; },
        [this] { return new TodosMenuBarPopoverContent(m_services); });
}

QWidget* TodosMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::agenda

#include "moc_TodosMenuBarView.cpp"
