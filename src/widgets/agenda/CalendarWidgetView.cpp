/*
 * Builds the calendar's configure page once in the constructor and afterwards changes only what it
 * shows. The constructor makes two sibling sections, the access request and the settings with
 * today's events, and routes the manager's signals and two time settings into rebuild(). rebuild()
 * shows one of the two sections and brings the event rows in line with the manager's list. The
 * page asks the manager to refresh when it is shown or its button is clicked, and redraws when the
 * manager reports a change.
 */
#include "widgets/agenda/CalendarWidgetView.h"

#include "platform/calendar/CalendarApplication.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/CalendarSettings.h"
#include "widgets/agenda/CalendarViewServices.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

// The services hold references to the manager, the store, the clock and the defaults, so all four
// must outlive the page.
CalendarWidgetView::CalendarWidgetView(CalendarViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("calendarWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_access = new QGroupBox(this);
    auto* accessLayout = new QVBoxLayout(m_access);
    accessLayout->addWidget(
        makeCalendarSecondaryLabel(kCalendarAccessText, strip::textStyleFont(strip::TextStyle::callout), m_access));
    auto* open = new QPushButton(QStringLiteral("Open Calendars Folder"), m_access);
    open->setObjectName(QStringLiteral("openCalendarSettingsButton"));
    open->setDefault(true);
    // The function is read from m_services at the click. It must be set, since calling an empty
    // std::function throws std::bad_function_call.
    connect(open, &QPushButton::clicked, this, [this] { m_services.opening.openCalendarsFolder(); });
    accessLayout->addWidget(open, 0, Qt::AlignLeading);
    layout->addWidget(m_access);

    m_settings = new QWidget(this);
    auto* settingsLayout = new QVBoxLayout(m_settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QGroupBox(m_settings);
    auto* hintLayout = new QVBoxLayout(hint);
    hintLayout->addWidget(
        makeCalendarSecondaryLabel(QStringLiteral("Click the calendar icon in the strip to see today's events."),
                                   strip::textStyleFont(strip::TextStyle::callout), hint));
    settingsLayout->addWidget(hint);

    using Store = settings::WidgetSettingsStore;
    Store& store = m_services.store;
    QGroupBox* display = makeSection(QStringLiteral("Display"), m_settings);
    display->layout()->addWidget(makeSettingToggle(QStringLiteral("Show event count in the strip"), store,
                                                   calendarSettings::showEventCount, display));
    display->layout()->addWidget(makeSettingToggle(QStringLiteral("Show upcoming event in the strip"), store,
                                                   calendarSettings::showUpcomingEvent, display));
    display->layout()->addWidget(
        makeSettingStepper(QStringLiteral("Events to show"), store, calendarSettings::eventCount, 1, 10, display));
    display->layout()->addWidget(
        makeSettingToggle(QStringLiteral("Show start time"), store, calendarSettings::showStartTime, display));
    display->layout()->addWidget(
        makeSettingToggle(QStringLiteral("Show end time"), store, calendarSettings::showEndTimes, display));
    settingsLayout->addWidget(display);

    QGroupBox* today = makeSection(QStringLiteral("Today's events"), m_settings);
    // The rows get a container and layout of their own, so that index 0 in rebuild() is the first
    // row, and the no-events text and the Refresh button stay outside the layout the rows are
    // synced into.
    auto* list = new QWidget(today);
    m_eventList = new QVBoxLayout(list);
    m_eventList->setContentsMargins(0, 0, 0, 0);
    m_eventList->setSpacing(0);
    today->layout()->addWidget(list);
    m_noEvents = makeCalendarSecondaryLabel(kNoEventsTodayText, strip::textStyleFont(strip::TextStyle::callout), today);
    m_noEvents->setAlignment(Qt::AlignCenter);
    m_noEvents->setContentsMargins(0, 8, 0, 8);
    today->layout()->addWidget(m_noEvents);
    QPushButton* refresh = makeCalendarRefreshButton(today);
    connect(refresh, &QPushButton::clicked, this, [this] { m_services.manager.refresh(); });
    today->layout()->addWidget(refresh);
    settingsLayout->addWidget(today);
    layout->addWidget(m_settings);
    layout->addStretch(1);

    // Four sources lead to the same rebuild. The two time settings are observed because they
    // change the text of the rows; the other display settings are not, since rebuild() reads none
    // of them.
    connect(&m_services.manager, &CalendarManager::todaysEventsChanged, this, &CalendarWidgetView::rebuild);
    connect(&m_services.manager, &CalendarManager::isAuthorizedChanged, this, &CalendarWidgetView::rebuild);
    calendarSettings::showStartTime.onChange(store, this, [this] { rebuild(); });
    calendarSettings::showEndTimes.onChange(store, this, [this] { rebuild(); });
    // The first fill comes last: rebuild() uses m_access, m_settings, m_eventList and m_noEvents,
    // which are null until the code above has made them.
    rebuild();
}

void CalendarWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Rows made by an earlier rebuild() stay until the manager signals a change.
    m_services.manager.refresh();
}

void CalendarWidgetView::rebuild()
{
    const bool authorized = m_services.manager.isAuthorized();
    // Exactly one section is made visible. The rows below are synced even without access, but then
    // they sit inside the hidden m_settings.
    m_access->setVisible(!authorized);
    m_settings->setVisible(authorized);
    // Read at every rebuild, not observed.
    const double c = strip::currentMenuBarScale(m_services.defaults);
    QWidget* parent = m_eventList->parentWidget();
    const QList<CalendarEvent>& events = m_services.manager.todaysEvents();
    // Both lists run parallel to events, so one index fits all three. An entry of shown gathers
    // what a row is drawn from: the event, its time text and the scale. Anything new that the row
    // factory draws belongs in it too, as the keys are made from the events alone.
    QVariantList shown;
    QStringList times;
    for (const CalendarEvent& event : events) {
        times.append(CalendarManager::eventTimeText(event, calendarSettings::showStartTime.get(m_services.store),
                                                    calendarSettings::showEndTimes.get(m_services.store)));
        shown.append(QVariant(QVariantList{QVariant::fromValue(event), times.constLast(), c}));
    }
    // The factory captures locals by reference, so it may run only while this call of rebuild()
    // does.
    m_rows.sync(m_eventList, 0, calendarEventKeys(events), shown, [&](int index) {
        const CalendarEvent& event = events.at(index);
        const QString& time = times.at(index);
        auto* row = new QWidget(parent);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(8);
        // An event without time text gets no label at all, so its title starts at the leading
        // edge. With text, the fixed width of 70 lines up the titles of the timed rows.
        if (!time.isEmpty()) {
            auto* timeLabel = makeCalendarSecondaryLabel(time, systemFont(13 * c), row);
            timeLabel->setObjectName(QStringLiteral("time"));
            timeLabel->setWordWrap(false);
            timeLabel->setFixedWidth(70);
            rowLayout->addWidget(timeLabel, 0, Qt::AlignTop);
        }
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* title = new ElidedLabel(CalendarManager::eventTitle(event), 2, row);
        title->setObjectName(QStringLiteral("title"));
        // Font sizes follow the scale read above: with c at 1.2 the title gets 18, the time 15.6
        // and the location 14.4.
        title->setFont(systemFont(15 * c, QFont::Medium));
        column->addWidget(title);
        // The location may be absent or an empty string; either way the row has just its title.
        if (event.location && !event.location->isEmpty()) {
            auto* location = new ElidedLabel(*event.location, 1, row);
            location->setFont(systemFont(12 * c));
            setSecondaryTextColor(location);
            location->setObjectName(QStringLiteral("location"));
            column->addWidget(location);
        }
        rowLayout->addLayout(column, 1);
        return row;
    });
    // Tested after the sync, when m_rows matches the new list.
    m_noEvents->setVisible(m_rows.isEmpty());
}

} // namespace tessarine::widgets::agenda

#include "moc_CalendarWidgetView.cpp"
