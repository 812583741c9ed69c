/*
 * Holds what the calendar views share: the default ways out to the desktop, the common label and
 * button, and the keys by which event rows are matched. The two make functions return widgets
 * owned by the given parent; connecting the button is left to the caller.
 */
#include "widgets/agenda/CalendarViewServices.h"

#include "platform/calendar/CalendarApplication.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/workspace/DesktopOpener.h"

#include <QLabel>
#include <QPushButton>

namespace tessarine::widgets::agenda {

CalendarOpening CalendarOpening::defaults()
{
    return {
        [](const QUrl& url) { platform::openWithDesktopHandler(url); },
        [] { platform::openCalendarApplication(); },
        [] { platform::openCalendarsFolder(); },
    };
}

QLabel* makeCalendarSecondaryLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Much of what these labels show comes from calendar files, which other people write.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    setSecondaryTextColor(label);
    return label;
}

QPushButton* makeCalendarRefreshButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Refresh"), parent);
    button->setObjectName(QStringLiteral("refreshButton"));
    platform::setSymbolIcon(button, QStringLiteral("arrow.clockwise"), 14);
    return button;
}

QStringList calendarEventKeys(const QList<CalendarEvent>& events)
{
    QStringList keys;
    keys.reserve(events.size());
    for (const CalendarEvent& event : events) {
        // The occurrence date goes before the start, so an occurrence moved from 9:00 to 11:00
        // keeps its key while its start changes. The date also tells apart occurrences that share
        // an identifier. An event with neither date nor identifier gives just the newline.
        const std::optional<QDateTime> at = event.occurrenceDate ? event.occurrenceDate : event.startDate;
        keys.append(event.eventIdentifier.value_or(QString()) + u'\n'
                    + (at ? at->toString(Qt::ISODateWithMs) : QString()));
    }
    return keys;
}

} // namespace tessarine::widgets::agenda
