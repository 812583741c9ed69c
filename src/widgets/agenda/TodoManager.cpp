#include "widgets/agenda/TodoManager.h"

#include "widgets/agenda/TodoSettings.h"

#include "widgets/agenda/RemindersManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"

#include <QSet>

#include <algorithm>
#include <memory>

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
                         platform::Offload offload, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_settings(settings)
    , m_reminders(reminders)
    , m_clock(clock)
    , m_schedule(std::move(schedule))
    , m_offload(std::move(offload))
    , m_unreadable(defaults, QString::fromLatin1(kKey))
{
    load();
    loadDoneSeries();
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
    ++m_reminderState;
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
        if (item.repeats) {
            QHash<QString, DoneTick> done = m_doneSeries;
            done.insert(*item.reminderId, DoneTick{item.due, m_clock.now()});
            setDoneSeries(std::move(done));
            ++m_reminderState;
        }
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
    // At most `count` items are copied, however many tasks there are.
    QList<TodoItem> visible;
    const auto take = [&](const QList<TodoItem>& from) {
        for (qsizetype i = 0; i < from.size() && visible.size() < count; ++i)
            visible.append(from.at(i));
    };
    if (todoSettings::useReminders.get(m_settings))
        take(m_reminderTodos);
    take(m_localTodos);
    return visible;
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
    const quint64 read = ++m_readsAsked;
    if (!todoSettings::useReminders.get(m_settings)) {
        m_readTaken = read;
        setReminderTodos({});
        return;
    }
    m_reminders.fetchIncompleteReminders(this, [this, read](QList<TodoItem> todos) {
        if (read < m_readTaken)
            return;
        m_readTaken = read;
        takeReminderTodos(std::move(todos));
    });
}

void TodoManager::takeReminderTodos(QList<TodoItem> todos)
{
    const quint64 read = m_readTaken;
    const quint64 state = m_reminderState;
    auto raw = std::make_shared<const QList<TodoItem>>(std::move(todos));
    m_offload(this,
              [this, read, state, raw, done = m_doneSeries, shown = m_reminderTodos,
               now = m_clock.now()]() -> std::function<void()> {
                  auto marked = std::make_shared<QList<TodoItem>>(*raw);
                  auto stillDone = std::make_shared<QHash<QString, DoneTick>>(markDoneOccurrences(*marked, done, now));
                  const bool same = *marked == shown;
                  return [this, read, state, raw, marked, stillDone, same] {
                      if (read < m_readTaken)
                          return;
                      if (state != m_reminderState) {
                          // A tick here came in meanwhile, or the list changed: the read is marked and compared again.
                          takeReminderTodos(*raw);
                          return;
                      }
                      setDoneSeries(std::move(*stillDone));
                      if (!same)
                          setReminderTodos(std::move(*marked));
                  };
              });
}

QHash<QString, TodoManager::DoneTick>
TodoManager::markDoneOccurrences(QList<TodoItem>& todos, const QHash<QString, DoneTick>& done, const QDateTime& now)
{
    // A repeating task ticked here comes back as its next occurrence, open: its row stays ticked and
    // says when the next one is, until that day comes. A series behind its dates (a daily task last
    // done days ago) moves on one occurrence a tick, so its next one may be due already: its row
    // stays ticked for the rest of the day of the tick, and says the next one is overdue.
    QHash<QString, DoneTick> stillDone;
    if (done.isEmpty())
        return stillDone;
    for (TodoItem& item : todos) {
        if (!item.reminderId)
            continue;
        const auto tick = done.constFind(*item.reminderId);
        if (tick == done.cend())
            continue;
        if (item.due == tick->due) {
            // Not moved on yet (the completion is still on its way, or failed): listed as it is.
            stillDone.insert(tick.key(), tick.value());
            continue;
        }
        const QDateTime dayAfterTick(tick->tickedAt.date().addDays(1), QTime(0, 0));
        const QDateTime doneUntil =
            item.due ? std::max(QDateTime(item.due->date(), QTime(0, 0)), dayAfterTick) : dayAfterTick;
        if (now >= doneUntil)
            continue;
        item.isCompleted = true;
        item.occurrenceDone = true;
        item.nextOccurrenceOverdue = item.due && *item.due < now;
        stillDone.insert(tick.key(), tick.value());
    }
    return stillDone;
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

void TodoManager::setDoneSeries(QHash<QString, DoneTick> done)
{
    if (done == m_doneSeries)
        return;
    m_doneSeries = std::move(done);
    const QString key = QString::fromLatin1(kDoneOccurrencesKey);
    if (m_doneSeries.isEmpty()) {
        m_defaults.remove(key);
        return;
    }
    QVariantMap stored;
    for (auto it = m_doneSeries.cbegin(); it != m_doneSeries.cend(); ++it) {
        QVariantMap tick{{QStringLiteral("tickedAt"), it->tickedAt}};
        if (it->due)
            tick.insert(QStringLiteral("due"), *it->due);
        stored.insert(it.key(), tick);
    }
    m_defaults.setDictionary(key, stored);
}

void TodoManager::loadDoneSeries()
{
    // What does not read as a tick is left out; the next change of the ticks writes over it.
    const std::optional<QVariantMap> stored = m_defaults.dictionary(QString::fromLatin1(kDoneOccurrencesKey));
    if (!stored || stored->size() > kMostDoneOccurrences)
        return;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        const QVariantMap tick = it->toMap();
        const QVariant tickedAt = tick.value(QStringLiteral("tickedAt"));
        const QVariant due = tick.value(QStringLiteral("due"));
        if (it.key().isEmpty() || tickedAt.typeId() != QMetaType::QDateTime
            || (due.isValid() && due.typeId() != QMetaType::QDateTime))
            continue;
        m_doneSeries.insert(
            it.key(), DoneTick{due.isValid() ? std::optional(due.toDateTime()) : std::nullopt, tickedAt.toDateTime()});
    }
}

void TodoManager::save()
{
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(QString::fromLatin1(kKey), encodeTodoItems(m_localTodos));
}

} // namespace tessarine::widgets::agenda

#include "moc_TodoManager.cpp"
