#include "widgets/agenda/AgendaPaletteRows.h"

#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/agenda/QuickNoteManager.h"
#include "widgets/agenda/TodoManager.h"

namespace tessarine::widgets::agenda {

using settings::QuickCommand;

QList<QuickCommand> quickNoteCommands(QuickNoteManager& notes, const std::function<void(const QString&)>& copyText,
                                      const QString& filter)
{
    QList<QuickCommand> rows;
    if (!filter.isEmpty()) {
        rows.append({QStringLiteral("qn-add"),
                     QStringLiteral("Add note: ") + settings::cutForRow(filter, 50),
                     {QStringLiteral("add"), QStringLiteral("quicknote")},
                     QStringLiteral("plus.circle.fill"),
                     {},
                     {},
                     [&notes, filter] { notes.addNote(filter); }});
    }
    for (const QuickNoteItem& note : notes.notes()) {
        const QString display = note.displayText();
        // The filter is compared as it stands with lower-cased text, so it must already be lower
        // case: "milk" finds "Buy Milk", "Milk" would not. A match in either the full or the
        // display text is enough.
        if (!filter.isEmpty() && !note.text.toLower().contains(filter) && !display.toLower().contains(filter))
            continue;
        rows.append({QStringLiteral("qn-") + settings::upperIdText(note.id),
                     QStringLiteral("Copy: ") + display,
                     {QStringLiteral("copy"), QStringLiteral("note"), display.toLower()},
                     QStringLiteral("doc.on.clipboard"),
                     {},
                     {},
                     [copyText, text = note.text] {
                         // The row copies the note's full text as it was when the row was built,
                         // so a later edit does not change what it copies. With no copy function
                         // set, the row does nothing.
                         if (copyText)
                             copyText(text);
                     }});
    }
    return rows;
}

QList<QuickCommand> todoCommands(TodoManager& todos, const QString& filter)
{
    QList<QuickCommand> rows;
    if (!filter.isEmpty()) {
        rows.append({QStringLiteral("todo-add"),
                     QStringLiteral("Add todo: ") + settings::cutForRow(filter, 50),
                     {QStringLiteral("add"), QStringLiteral("todo")},
                     QStringLiteral("plus.circle.fill"),
                     {},
                     {},
                     [&todos, filter] { todos.addTodo(filter); }});
    }
    // The limit counts visible tasks before the filter is applied: with 30 visible, the first 20
    // are compared.
    for (const TodoItem& task : todos.visibleTodos().mid(0, 20)) {
        if (!settings::rowFieldMatches(task.title, filter))
            continue;
        rows.append({QStringLiteral("todo-") + settings::upperIdText(task.id),
                     (task.isCompleted ? QStringLiteral("\u2713 ") : QString()) + task.title,
                     {QStringLiteral("todo"), QStringLiteral("toggle"), task.title.toLower()},
                     task.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                     {},
                     {},
                     [&todos, task] { todos.toggleTodo(task); }});
    }
    return rows;
}

void addAgendaPaletteRows(settings::WidgetRegistrar& registrar)
{
    // The shared manager is looked up when rows are asked for, so registering does not create it.
    registrar.addPaletteRows(QStringLiteral("quicknote"), [](const QString& filter) {
        return quickNoteCommands(QuickNoteManager::shared(), settings::programActions().copyText, filter);
    });
    registrar.addPaletteRows(QStringLiteral("todos"),
                             [](const QString& filter) { return todoCommands(TodoManager::shared(), filter); });
}

} // namespace tessarine::widgets::agenda
