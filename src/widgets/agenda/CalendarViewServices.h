#pragma once

#include "platform/clock/Clock.h"
#include "widgets/agenda/CalendarManager.h"

#include <QFont>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::agenda {

// Where the calendar views send the user: an event's own link, else the desktop's calendar application.
struct CalendarOpening {
    std::function<void(const QUrl&)> openUrl;
    std::function<void()> openCalendarApplication;
    // Where "Open Calendars Folder" leads: the folder the calendars are read from.
    std::function<void()> openCalendarsFolder;

    static CalendarOpening defaults();
};

// Everything the calendar views read; tests build them on isolated instances.
struct CalendarViewServices {
    CalendarManager& manager;
    settings::WidgetSettingsStore& store;
    platform::Clock& clock;
    // Where the page reads the strip scale its event rows follow.
    platform::UserDefaults& defaults;
    platform::DelayScheduler schedule = platform::scheduleOnTimer;
    CalendarOpening opening = CalendarOpening::defaults();
};

// What both calendar views (the popover and the page) say and draw alike.
inline const QString kCalendarAccessText = QStringLiteral("Calendar access is required to show your events.");
inline const QString kNoEventsTodayText = QStringLiteral("No events today");
// A wrapping label in the secondary colour for text from calendar files.
QLabel* makeCalendarSecondaryLabel(const QString& text, const QFont& font, QWidget* parent);
QPushButton* makeCalendarRefreshButton(QWidget* parent);
// The key an event's row is kept by: the occurrence it names, its identifier and where it stood in its
// series.
QStringList calendarEventKeys(const QList<CalendarEvent>& events);

} // namespace tessarine::widgets::agenda
