#include "widgets/agenda/TodoManager.h"

#include "widgets/agenda/TodoSettings.h"

#include "widgets/agenda/RemindersManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"

#include <QSet>

#include <algorithm>

namespace tessarine::widgets::agenda {

namespace {

qsizetype indexOf(const QList<TodoItem>& todos, const QUuid& id)
{
    for (qsizetype i = 0; i < todos.size(); ++i) {
        if (todos[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

TodoManager::TodoManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& settings,
                         RemindersManager& reminders, platform::Clock& clock, platform::DelayScheduler schedule,
                         QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_settings(settings)
    , m_reminders(reminders)
    , m_clock(clock)
    , m_schedule(std::move(schedule))
    , m_unreadable(defaults, QString::fromLatin1(kKey))
{
    load();
    refreshReminders();
    m_schedule(std::chrono::milliseconds(kReminderPollMs), this, [this] { pollReminders(); });
}

TodoManager& TodoManager::shared()
{
    static TodoManager* manager =
        new TodoManager(platform::UserDefaults::shared(), settings::WidgetSettingsStore::shared(),
                        RemindersManager::shared(), platform::Clock::system());
    return *manager;
}

void TodoManager::pollReminders()
{
    refreshReminders();
    m_schedule(std::chrono::milliseconds(kReminderPollMs), this, [this] { pollReminders(); });
}

void TodoManager::setLocalTodos(QList<TodoItem> todos)
{
    const bool changed = todos != m_localTodos;
    m_localTodos = std::move(todos);
    save();
    if (changed)
        emit localTodosChanged();
}

void TodoManager::modifyLocalTodos(const std::function<void(QList<TodoItem>&)>& change)
{
    QList<TodoItem> todos = m_localTodos;
    change(todos);
    setLocalTodos(std::move(todos));
}

void TodoManager::setReminderTodos(QList<TodoItem> todos)
{
    if (todos == m_reminderTodos)
        return;
    m_reminderTodos = std::move(todos);
    emit reminderTodosChanged();
}

void TodoManager::addTodo(const QString& title)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(title);
    if (trimmed.isEmpty())
        return;
    modifyLocalTodos([&](QList<TodoItem>& todos) {
        todos.append(TodoItem{QUuid::createUuid(), trimmed, false, m_clock.now(), std::nullopt});
    });
}

void TodoManager::toggleTodo(const TodoItem& item)
{
    if (item.reminderId) {
        // Already done; the series' next occurrence is not ticked off from the row that says so.
        if (item.occurrenceDone)
            return;
        // Ticked already, its completion on its way: a second tick would complete the next one too.
        if (item.isCompleted)
            return;
        if (item.repeats)
            m_doneSeries.insert(*item.reminderId, DoneTick{item.due, m_clock.now()});
        const qsizetype index = indexOf(m_reminderTodos, item.id);
        if (index >= 0) {
            QList<TodoItem> todos = m_reminderTodos;
            todos[index] = item;
            todos[index].isCompleted = true;
            setReminderTodos(std::move(todos));
        }
        // Sent whether or not the item is still listed; the re-read afterwards shows the outcome.
        m_reminders.completeReminder(*item.reminderId, this, [this] { refreshReminders(); });
        return;
    }
    const qsizetype index = indexOf(m_localTodos, item.id);
    if (index < 0)
        return;
    modifyLocalTodos([index](QList<TodoItem>& todos) { todos[index].isCompleted = !todos[index].isCompleted; });
}

QList<TodoItem> TodoManager::visibleTodos() const
{
    const qint64 count = todoSettings::effectiveCount(m_settings);
    QList<TodoItem> source = todoSettings::useReminders.get(m_settings) ? m_reminderTodos + m_localTodos : m_localTodos;
    if (source.size() > count)
        source.resize(count);
    return source;
}

void TodoManager::moveTodos(const QList<int>& fromOffsets, int toOffset)
{
    modifyLocalTodos([&](QList<TodoItem>& todos) {
        QSet<int> moving;
        for (int offset : fromOffsets) {
            if (offset >= 0 && offset < todos.size())
                moving.insert(offset);
        }
        const int destination = std::clamp(toOffset, 0, int(todos.size()));
        QList<TodoItem> moved;
        QList<TodoItem> before;
        QList<TodoItem> after;
        for (int i = 0; i < todos.size(); ++i) {
            if (moving.contains(i))
                moved.append(todos[i]);
            else if (i < destination)
                before.append(todos[i]);
            else
                after.append(todos[i]);
        }
        todos = before + moved + after;
    });
}

void TodoManager::refreshReminders()
{
    if (!todoSettings::useReminders.get(m_settings)) {
        setReminderTodos({});
        return;
    }
    m_reminders.fetchIncompleteReminders(this, [this](QList<TodoItem> todos) {
        markDoneOccurrences(todos);
        setReminderTodos(std::move(todos));
    });
}

void TodoManager::markDoneOccurrences(QList<TodoItem>& todos)
{
    // A repeating task ticked here comes back as its next occurrence, open: its row stays ticked and
    // says when the next one is, until that day comes. A series behind its dates (a daily task last
    // done days ago) moves on one occurrence a tick, so its next one may be due already: its row
    // stays ticked for the rest of the day of the tick, and says the next one is overdue.
    const QDateTime now = m_clock.now();
    QHash<QString, DoneTick> stillDone;
    for (TodoItem& item : todos) {
        if (!item.reminderId)
            continue;
        const auto done = m_doneSeries.constFind(*item.reminderId);
        if (done == m_doneSeries.cend())
            continue;
        if (item.due == done->due) {
            // Not moved on yet (the completion is still on its way, or failed): listed as it is.
            stillDone.insert(done.key(), done.value());
            continue;
        }
        const QDateTime dayAfterTick(done->tickedAt.date().addDays(1), QTime(0, 0));
        const QDateTime doneUntil =
            item.due ? std::max(QDateTime(item.due->date(), QTime(0, 0)), dayAfterTick) : dayAfterTick;
        if (now >= doneUntil)
            continue;
        item.isCompleted = true;
        item.occurrenceDone = true;
        item.nextOccurrenceOverdue = item.due && *item.due < now;
        stillDone.insert(done.key(), done.value());
    }
    m_doneSeries = std::move(stillDone);
}

void TodoManager::load()
{
    const QString key = QString::fromLatin1(kKey);
    if (!m_defaults.contains(key))
        return;
    const std::optional<QByteArray> json = m_defaults.data(key);
    std::optional<QList<TodoItem>> decoded = json ? decodeTodoItems(*json) : std::nullopt;
    if (!decoded) {
        // Shown empty; the stored value stays until a change saves over it, and is kept aside then.
        m_unreadable.markUnreadable();
        return;
    }
    std::stable_sort(decoded->begin(), decoded->end(),
                     [](const TodoItem& a, const TodoItem& b) { return a.createdAt < b.createdAt; });
    setLocalTodos(std::move(*decoded));
}

void TodoManager::save()
{
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(QString::fromLatin1(kKey), encodeTodoItems(m_localTodos));
}

} // namespace tessarine::widgets::agenda

#include "moc_TodoManager.cpp"
