/*
 * Hands the agenda views one set of models, each built on first use and kept from then on. A
 * module either owns its models, over the services it was given, or, in the program variant,
 * passes through to the managers' `shared()` instances and leaves its own pointers null. The view
 * bundles are put together on each call from those models and the stored services.
 */
#include "widgets/agenda/AgendaModule.h"

#include "widgets/agenda/CalendarManager.h"
#include "widgets/agenda/CalendarViewServices.h"
#include "widgets/agenda/QuickNoteManager.h"
#include "widgets/agenda/QuickNoteViewServices.h"
#include "widgets/agenda/RemindersManager.h"
#include "widgets/agenda/TodoManager.h"
#include "widgets/agenda/TodoViewServices.h"

#include "platform/calendar/IcsCalendarSource.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tessarine::widgets::agenda {

namespace {

void copyToSystemClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

AgendaModule::AgendaModule(settings::WidgetServices services) : copyText(copyToSystemClipboard), m_services(services)
{
}

// Reached only through `program()`; the private tag tells it apart from the public constructor.
AgendaModule::AgendaModule(settings::WidgetServices services, ProgramModels)
    : copyText(copyToSystemClipboard), m_services(services), m_programModels(true)
{
}

// Defined here because the header only forward-declares the managers, and `unique_ptr` needs their
// complete types to delete them.
AgendaModule::~AgendaModule() = default;

std::shared_ptr<AgendaModule> AgendaModule::program()
{
    // Never released, like the models it hands out.
    static auto* module =
        new std::shared_ptr<AgendaModule>(new AgendaModule(settings::WidgetServices::program(), ProgramModels{}));
    return *module;
}

CalendarManager& AgendaModule::calendar()
{
    if (m_programModels)
        return CalendarManager::shared();
    if (!m_calendar)
        m_calendar = std::make_unique<CalendarManager>(platform::IcsCalendarSource::shared(), m_services.clock);
    return *m_calendar;
}

TodoManager& AgendaModule::todos()
{
    if (m_programModels)
        return TodoManager::shared();
    if (!m_todos) {
        m_reminders = std::make_unique<RemindersManager>(platform::IcsReminderSource::shared(), m_services.clock);
        m_todos = std::make_unique<TodoManager>(m_services.defaults, m_services.store, *m_reminders, m_services.clock);
    }
    return *m_todos;
}

QuickNoteManager& AgendaModule::notes()
{
    if (m_programModels)
        return QuickNoteManager::shared();
    if (!m_notes)
        m_notes = std::make_unique<QuickNoteManager>(m_services.defaults, m_services.store, m_services.clock);
    return *m_notes;
}

CalendarViewServices AgendaModule::calendarViews()
{
    return {calendar(), m_services.store, m_services.clock, m_services.defaults};
}

TodoViewServices AgendaModule::todoViews()
{
    return {todos(), m_services.store, m_services.clock};
}

QuickNoteViewServices AgendaModule::noteViews()
{
    return {notes(), m_services.store, copyText};
}

} // namespace tessarine::widgets::agenda
