#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessarine::widgets::agenda {

// One task: a local one from "tessarine_todos", or one read from the user's tasks (with `reminderId`).
struct TodoItem {
    QUuid id;
    QString title;
    bool isCompleted = false;
    QDateTime createdAt;
    // The task's identifier in the user's task list; never stored.
    std::optional<QString> reminderId;
    // Of a task from the user's list, never stored: when its open occurrence is due (a whole day when
    // `allDay`), whether it repeats, and whether the row stands for an occurrence just done, the
    // series having moved on to the one `due` names.
    std::optional<QDateTime> due = std::nullopt;
    bool allDay = false;
    bool repeats = false;
    bool occurrenceDone = false;
    // Of a row that stands for an occurrence just done: the next one is due already (the series is
    // behind its dates).
    bool nextOccurrenceOverdue = false;

    friend bool operator==(const TodoItem&, const TodoItem&) = default;

    // "id", "title", "isCompleted", "createdAt"; `reminderId` is never written.
    QJsonObject toJson() const;
    // All four members are required; a stored item has no `reminderId`.
    static std::optional<TodoItem> fromJson(const QJsonObject& object);
};

QByteArray encodeTodoItems(const QList<TodoItem>& items);
std::optional<QList<TodoItem>> decodeTodoItems(const QByteArray& json);

} // namespace tessarine::widgets::agenda
