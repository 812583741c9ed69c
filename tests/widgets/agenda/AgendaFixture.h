#pragma once

#include "widgets/agenda/CalendarManager.h"
#include "widgets/agenda/QuickNoteManager.h"
#include "widgets/agenda/RemindersManager.h"
#include "widgets/agenda/TodoManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/FakeCalendarSource.h"
#include "support/FakeTimerQueue.h"
#include "support/LocalZoneGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::widgets::agenda::testing {

// Isolated stores of the agenda widgets: in-memory preferences, a fake clock at
// 2026-01-15 09:00 New York time with its timer queue, and scripted calendar and task sources. Models are made on demand,
// so a test can prepare the preferences first.
class AgendaTest : public ::testing::Test {
protected:
    AgendaTest() : defaults(platform::UserDefaults::inMemory()) {}

    settings::WidgetSettingsStore& settings()
    {
        if (!m_settings)
            m_settings = std::make_unique<settings::WidgetSettingsStore>(*defaults, center, secrets);
        return *m_settings;
    }
    CalendarManager& calendar()
    {
        if (!m_calendar)
            m_calendar = std::make_unique<CalendarManager>(calendarSource, clock, timers.scheduler());
        return *m_calendar;
    }
    RemindersManager& reminders()
    {
        if (!m_reminders)
            m_reminders = std::make_unique<RemindersManager>(reminderSource, clock, offload);
        return *m_reminders;
    }
    TodoManager& todos()
    {
        if (!m_todos)
            m_todos =
                std::make_unique<TodoManager>(*defaults, settings(), reminders(), clock, timers.scheduler(), offload);
        return *m_todos;
    }
    QuickNoteManager& notes()
    {
        if (!m_notes)
            m_notes = std::make_unique<QuickNoteManager>(*defaults, settings(), clock);
        return *m_notes;
    }
    // A second run of the program over the same preferences.
    void relaunch()
    {
        m_todos.reset();
        m_notes.reset();
        m_settings.reset();
    }

    tessarine::testing::LocalZoneGuard zone;
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::LocalTime)};
    // Waits on the fake clock; advancing it runs what falls due.
    tessarine::testing::FakeTimerQueue timers{clock};
    tessarine::testing::FakeCalendarSource calendarSource;
    tessarine::testing::FakeReminderSource reminderSource;
    // Where the managers hand their conversions: in place, so an answer the source settles is applied
    // at once. A test of the program's hand-off sets the workers' before the managers are made.
    platform::Offload offload = [](QObject*, std::function<std::function<void()>()> work) {
        if (const std::function<void()> finish = work())
            finish();
    };

private:
    std::unique_ptr<settings::WidgetSettingsStore> m_settings;
    std::unique_ptr<CalendarManager> m_calendar;
    std::unique_ptr<RemindersManager> m_reminders;
    std::unique_ptr<TodoManager> m_todos;
    std::unique_ptr<QuickNoteManager> m_notes;
};

} // namespace tessarine::widgets::agenda::testing
