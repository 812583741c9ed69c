#pragma once

#include "settings/WidgetRegistrar.h"

#include <QString>

#include <functional>
#include <memory>

namespace tessarine::widgets::agenda {

class CalendarManager;
class QuickNoteManager;
class RemindersManager;
class TodoManager;
struct CalendarViewServices;
struct QuickNoteViewServices;
struct TodoViewServices;

// The agenda folder as the program holds it: the kit's instances it was registered over and the
// folder's models, each made when a view first needs it.
class AgendaModule {
public:
    // A module whose models are its own, over `services`.
    explicit AgendaModule(settings::WidgetServices services);
    ~AgendaModule();
    AgendaModule(const AgendaModule&) = delete;
    AgendaModule& operator=(const AgendaModule&) = delete;

    // The running program's module: its models are the ones the rest of the program (the command
    // palette's rows) reaches through their `shared()`.
    static std::shared_ptr<AgendaModule> program();

    const settings::WidgetServices& services() const { return m_services; }
    CalendarManager& calendar();
    TodoManager& todos();
    QuickNoteManager& notes();

    CalendarViewServices calendarViews();
    TodoViewServices todoViews();
    QuickNoteViewServices noteViews();

    // Puts text on the clipboard; the system clipboard unless a test replaces it.
    std::function<void(const QString&)> copyText;

private:
    struct ProgramModels {};
    AgendaModule(settings::WidgetServices services, ProgramModels);

    settings::WidgetServices m_services;
    const bool m_programModels = false;
    std::unique_ptr<CalendarManager> m_calendar;
    std::unique_ptr<RemindersManager> m_reminders;
    std::unique_ptr<TodoManager> m_todos;
    std::unique_ptr<QuickNoteManager> m_notes;
};

} // namespace tessarine::widgets::agenda
