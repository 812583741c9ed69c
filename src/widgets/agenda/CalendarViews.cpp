/*
 * Draws today's events in three views: the strip item, the popover it opens and the settings page.
 * Each holds a CalendarViewServices, whose references lead to one manager and one settings store,
 * so the views need not know of each other's changes. Control runs in a loop: a showing or a click
 * asks the manager to refresh, and the manager's signals or a changed setting make a view read the
 * events again and redraw. The popover and the page replace their event rows on each rebuild,
 * while the strip item updates labels it keeps.
 */
#include "widgets/agenda/CalendarViews.h"

#include "widgets/agenda/CalendarSettings.h"

#include "widgets/agenda/AgendaViewKit.h"

#include "platform/calendar/CalendarApplication.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/words/PlatformWords.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

namespace {

const QString kAccessText = QStringLiteral("Calendar access is required to show your events.");
const QString kNoEvents = QStringLiteral("No events today");

QLabel* makeSecondaryLabel(const QString& text, double pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Much of what these labels show comes from calendar files, which other people write.
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(pixelSize));
    // Wrapping suits the messages, which must fold into a narrow popover; the page's time labels
    // turn it off again.
    label->setWordWrap(true);
    setSecondaryTextColor(label);
    return label;
}

QPushButton* makeRefreshButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Refresh"), parent);
    button->setObjectName(QStringLiteral("refreshButton"));
    button->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), 14));
    return button;
}

} // namespace

// CalendarViewServices uses this as the default for its opening member, so a caller that supplies
// its own functions there keeps clicks from reaching the desktop.
CalendarOpening CalendarOpening::defaults()
{
    return {
        [](const QUrl& url) { QDesktopServices::openUrl(url); },
        [] { platform::openCalendarApplication(); },
        [] { platform::openCalendarsFolder(); },
    };
}

// --- CalendarPopoverStatRow ----------------------------------------------------------------------

CalendarPopoverStatRow::CalendarPopoverStatRow(const QString& icon, const QString& title, const QString& value,
                                               QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new SymbolView(icon, 13, this);
    symbol->setFixedWidth(20);
    symbol->setColor(secondaryColor(palette()));
    layout->addWidget(symbol, 0, Qt::AlignLeading | Qt::AlignTop);
    m_title = new ElidedLabel(title, 2, this);
    m_title->setFont(systemFont(13));
    setSecondaryTextColor(m_title);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    layout->addWidget(m_title, 1);
    layout->addSpacing(8);
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(systemFont(13));
    m_value->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    // The time keeps its column whatever the title beside it holds.
    m_value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(m_value, 0, Qt::AlignTop);
    // The row lies on top of the button that opens the event and covers it. Without this attribute
    // its labels would be the target of the mouse instead of that button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString CalendarPopoverStatRow::title() const
{
    return m_title->fullText();
}

QString CalendarPopoverStatRow::shownTitle() const
{
    return m_title->shownText();
}

QString CalendarPopoverStatRow::value() const
{
    return m_value->text();
}

// --- CalendarPopoverContent ----------------------------------------------------------------------

CalendarPopoverContent::CalendarPopoverContent(CalendarViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("calendarPopoverContent"));
    setMinimumWidth(220);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* scroll = new QScrollArea(this);
    // The body takes the viewport's width, so long titles wrap or are cut instead of running out
    // of sight, which matters because the horizontal scroll bar is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Up to this height the list can grow with the events; beyond it the vertical scroll bar
    // appears.
    scroll->setMaximumHeight(320);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    m_list->setAlignment(Qt::AlignTop);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // With this object as the receiver, Qt drops both connections when the popover is destroyed,
    // so a manager that outlives it does not call into a dead widget.
    connect(&m_services.manager, &CalendarManager::todaysEventsChanged, this, &CalendarPopoverContent::rebuild);
    connect(&m_services.manager, &CalendarManager::isAuthorizedChanged, this, &CalendarPopoverContent::rebuild);
    // Only these two settings change the text of a popover row; the event count and the upcoming
    // event settings concern the strip item.
    calendarSettings::showStartTime.onChange(m_services.store, this, [this] { rebuild(); });
    calendarSettings::showEndTimes.onChange(m_services.store, this, [this] { rebuild(); });
    // The signals report changes only, so the first content has to be built here.
    rebuild();
}

QList<CalendarPopoverStatRow*> CalendarPopoverContent::rows() const
{
    return m_rows;
}

// Builds the content anew from the manager's present state, as one of two sets: events or a
// message with a Refresh button, or the access text with its request button.
void CalendarPopoverContent::rebuild()
{
    clearLayout(m_list);
    m_rows.clear();
    // These are reset before either branch runs, so the accessors give null for whatever the new
    // state does not create, instead of a widget from the last build.
    m_message = nullptr;
    m_requestAccess = nullptr;
    m_refresh = nullptr;
    // New widgets get the scrolled body as parent, not the popover itself, so that they scroll
    // with the list and belong to it.
    QWidget* body = m_list->parentWidget();
    if (m_services.manager.isAuthorized()) {
        const QList<CalendarEvent>& events = m_services.manager.todaysEvents();
        if (events.isEmpty()) {
            m_message = makeSecondaryLabel(kNoEvents, 12, body);
            m_list->addWidget(m_message);
        }
        for (const CalendarEvent& event : events) {
            const QString time = CalendarManager::eventTimeText(event, calendarSettings::showStartTime.get(m_services.store),
                                                                calendarSettings::showEndTimes.get(m_services.store));
            auto* button = new RowButton(body);
            // A button is one line high by default; a title on two lines makes the row taller.
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            // With both time settings off the time text can be empty; a dash then holds the value
            // column.
            auto* row = new CalendarPopoverStatRow(QStringLiteral("calendar"), CalendarManager::eventTitle(event),
                                                   time.isEmpty() ? QStringLiteral("\u2014") : time, button);
            auto* rowLayout = new QHBoxLayout(button);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(row);
            // The lambda keeps its own copy of the event, so a click does not depend on the
            // manager's list, which a refresh may have replaced since the row was built.
            connect(button, &QPushButton::clicked, this, [this, event] { openEvent(event); });
            m_list->addWidget(button);
            m_rows.append(row);
        }
        m_refresh = makeRefreshButton(body);
        // The button does not touch the list itself; new rows appear when the manager signals a
        // change and rebuild runs.
        connect(m_refresh, &QPushButton::clicked, this, [this] { m_services.manager.refresh(); });
        m_list->addWidget(m_refresh, 0, Qt::AlignLeading);
    } else {
        m_message = makeSecondaryLabel(kAccessText, 12, body);
        m_list->addWidget(m_message);
        m_requestAccess = new QPushButton(QStringLiteral("Request Calendar Access…"), body);
        m_requestAccess->setObjectName(QStringLiteral("requestAccessButton"));
        m_requestAccess->setDefault(true);
        connect(m_requestAccess, &QPushButton::clicked, this, [this] { m_services.manager.requestAccess(); });
        m_list->addWidget(m_requestAccess, 0, Qt::AlignLeading);
    }
}

void CalendarPopoverContent::openEvent(const CalendarEvent& event)
{
    // Links from the user's own calendar open as they are; the popover stays open.
    if (event.url && event.url->isValid())
        m_services.opening.openUrl(*event.url);
    else
        m_services.opening.openCalendarApplication();
}

void CalendarPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.manager.refresh();
    m_timerRunning = true;
    // Raising the generation first gives this showing a number that no earlier wait carries, so
    // just one chain of refreshes stays live.
    scheduleRefresh(++m_timerGeneration);
}

void CalendarPopoverContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timerRunning = false;
    // A wait already scheduled is not cancelled; it finds another generation when it ends and
    // stops. For example, a first showing uses 1, hiding makes it 2 and showing again makes it 3.
    // If all this happens within 60 s, the wait carrying 1 returns without refreshing, and only
    // the chain carrying 3 goes on.
    ++m_timerGeneration;
}

// Sets up a single wait, which on ending refreshes and schedules the next with the same
// generation. The chain thus lasts as long as the showing that began it.
void CalendarPopoverContent::scheduleRefresh(quint64 generation)
{
    m_services.schedule(std::chrono::milliseconds(kRefreshIntervalMs), this, [this, generation] {
        if (generation != m_timerGeneration)
            return; // a wait of an earlier showing
        m_services.manager.refresh();
        scheduleRefresh(generation);
    });
}

// --- CalendarMenuBarView -------------------------------------------------------------------------

CalendarMenuBarView::CalendarMenuBarView(CalendarViewServices services, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("calendarMenuBarView"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_iconFrame = new QWidget(this);
    auto* iconLayout = new QVBoxLayout(m_iconFrame);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = new SymbolView(QStringLiteral("calendar.badge.clock"), 17, m_iconFrame);
    iconLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    layout->addWidget(m_iconFrame);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("eventCount"));
    layout->addWidget(m_count);
    m_upcoming = new QLabel(this);
    m_upcoming->setObjectName(QStringLiteral("upcomingText"));
    m_upcoming->setTextFormat(Qt::PlainText);
    layout->addWidget(m_upcoming);
    // The popover points at the item. The popover decides its side from the anchor's shape, and the
    // symbol alone is taller than wide, which reads as a vertical strip.
    m_anchor = new strip::PopoverAnchor(this, {kPopoverSize, false, false});

    auto& store = m_services.store;
    connect(&m_services.manager, &CalendarManager::todaysEventsChanged, this, &CalendarMenuBarView::redraw);
    connect(&store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &CalendarMenuBarView::redraw);
    // The four switches share one type and fit in one loop; the event count is a qint64 setting,
    // so it is connected separately below.
    for (const auto* setting : {&calendarSettings::showEventCount, &calendarSettings::showUpcomingEvent,
                                &calendarSettings::showStartTime, &calendarSettings::showEndTimes})
        setting->onChange(store, this, [this] { redraw(); });
    calendarSettings::eventCount.onChange(store, this, [this] { redraw(); });
    redraw();
}

CalendarMenuBarView::~CalendarMenuBarView()
{
    // This must happen in the destructor body, while m_anchor can still be asked for the popover;
    // the base class deletes child objects later. Deleting null does nothing, so a closed popover
    // needs no check.
    delete popover();
}

double CalendarMenuBarView::scale() const
{
    // A preview is drawn at its plain size, whatever strip scale the user has set.
    return m_preview ? 1.0 : m_services.store.tessarineMenuBarScale();
}

// Takes events in the manager's order and skips those that are over, so one in progress still
// counts. At 10:00 with a limit of 2, events at 9:00–10:00, 9:30–10:30, 11:00–12:00 and
// 13:00–14:00 give the second and third: the first ends exactly now and fails the strict
// comparison, and the loop stops before the fourth.
QList<CalendarEvent> CalendarMenuBarView::upcomingEvents() const
{
    const QDateTime now = m_services.clock.now();
    QList<CalendarEvent> upcoming;
    // The limit is at least 1, so testing the size after the append cannot let one event too many
    // through.
    const qint64 limit = calendarSettings::effectiveEventCount(m_services.store);
    for (const CalendarEvent& event : m_services.manager.todaysEvents()) {
        // An event without an end counts as ended.
        if (event.endDate && *event.endDate > now)
            upcoming.append(event);
        if (upcoming.size() >= limit)
            break;
    }
    return upcoming;
}

QString CalendarMenuBarView::upcomingText() const
{
    // Empty text, whether from this switch or from having no upcoming events, is what makes redraw
    // hide the label.
    if (!calendarSettings::showUpcomingEvent.get(m_services.store))
        return {};
    QStringList lines;
    for (const CalendarEvent& event : upcomingEvents())
        lines.append(CalendarManager::eventLineText(event, calendarSettings::showStartTime.get(m_services.store),
                                                    calendarSettings::showEndTimes.get(m_services.store)));
    return lines.join(kSeparator);
}

// Works out each size from the unscaled figure, not from the last one drawn, so repeated scale
// changes do not add up rounding. At a scale of 1.5 the symbol is 25.5, the frame 39 high, the top
// margin 2 and the upcoming text 19.5.
void CalendarMenuBarView::redraw()
{
    const double s = scale();
    m_icon->setPixelSize(17 * s);
    m_iconFrame->setFixedHeight(int(std::lround(26 * s)));
    setMinimumWidth(int(std::lround(26 * s)));
    // Drawn s points below its place in the row.
    m_iconFrame->setContentsMargins(0, int(std::lround(s)), 0, 0);
    QFont countFont = systemFont(15 * s);
    // Digits of equal width keep the item from shifting when the count goes from, say, 11 to 28.
    // The style hint guides Qt's choice if no family of the name below is found.
    countFont.setStyleHint(QFont::Monospace);
    countFont.setFamily(QStringLiteral("monospace"));
    m_count->setFont(countFont);
    // Counts all of today's events, those already over included; the limit on upcoming events has
    // no part in it.
    m_count->setText(QString::number(m_services.manager.todaysEvents().size()));
    m_count->setVisible(calendarSettings::showEventCount.get(m_services.store));
    m_upcoming->setFont(systemFont(13 * s));
    const QString text = upcomingText();
    m_upcoming->setText(text);
    m_upcoming->setVisible(!text.isEmpty());
    adjustSize();
    updateGeometry();
}

void CalendarMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A preview shows what the manager already holds and does not set off a reading of its own.
    if (!m_preview)
        m_services.manager.refresh();
}

void CalendarMenuBarView::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes the release come here, where the click toggles the popover.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CalendarMenuBarView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the item and released elsewhere leaves the popover as it was.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setShowPopover(!m_showPopover);
    QWidget::mouseReleaseEvent(event);
}

void CalendarMenuBarView::setShowPopover(bool show)
{
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void CalendarMenuBarView::updatePopover()
{
    // The first callback clears the flag directly, not through setShowPopover, so it does not lead
    // back into this method, and the next click asks to open again. The second builds new content
    // on demand; its copy of the services still refers to the same manager and store.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this] { return new CalendarPopoverContent(m_services); });
}

QWidget* CalendarMenuBarView::popover() const
{
    return m_anchor->popover();
}

// --- CalendarWidgetView --------------------------------------------------------------------------

CalendarWidgetView::CalendarWidgetView(CalendarViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("calendarWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The access box and the settings block are both built once and kept; rebuild only switches
    // which of them is visible.
    m_access = new QGroupBox(this);
    auto* accessLayout = new QVBoxLayout(m_access);
    accessLayout->addWidget(makeSecondaryLabel(kAccessText, 12, m_access));
    auto* open = new QPushButton(platform::platformWords(QStringLiteral("Open Calendar in System Settings")), m_access);
    open->setObjectName(QStringLiteral("openCalendarSettingsButton"));
    open->setDefault(true);
    // Unlike the popover, which asks the manager for access, the page leads the user to the folder
    // the calendars are read from.
    connect(open, &QPushButton::clicked, this, [this] { m_services.opening.openCalendarsFolder(); });
    accessLayout->addWidget(open, 0, Qt::AlignLeading);
    layout->addWidget(m_access);

    m_settings = new QWidget(this);
    auto* settingsLayout = new QVBoxLayout(m_settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QGroupBox(m_settings);
    auto* hintLayout = new QVBoxLayout(hint);
    hintLayout->addWidget(makeSecondaryLabel(
        QStringLiteral("Right-click the calendar icon in the strip to see today's events."), 12, hint));
    settingsLayout->addWidget(hint);

    using Store = settings::WidgetSettingsStore;
    Store& store = m_services.store;
    QGroupBox* display = makeSection(QStringLiteral("Display"), m_settings);
    display->layout()->addWidget(makeSettingToggle(QStringLiteral("Show event count in the strip"), store,
                                                   calendarSettings::showEventCount, display));
    display->layout()->addWidget(makeSettingToggle(QStringLiteral("Show upcoming event in the strip"), store,
                                                   calendarSettings::showUpcomingEvent, display));
    // The bounds repeat the range declared for the setting and used by effectiveEventCount; change
    // them together.
    display->layout()->addWidget(makeSettingStepper(QStringLiteral("Events to show"), store,
                                                    calendarSettings::eventCount, 1, 10, display));
    display->layout()->addWidget(makeSettingToggle(QStringLiteral("Show start time"), store,
                                                   calendarSettings::showStartTime, display));
    display->layout()->addWidget(makeSettingToggle(QStringLiteral("Show end time"), store,
                                                   calendarSettings::showEndTimes, display));
    settingsLayout->addWidget(display);

    QGroupBox* today = makeSection(QStringLiteral("Today's events"), m_settings);
    // The rows get a widget of their own, so that rebuild can clear them without touching the "no
    // events" label and the Refresh button below.
    auto* list = new QWidget(today);
    m_eventList = new QVBoxLayout(list);
    m_eventList->setContentsMargins(0, 0, 0, 0);
    m_eventList->setSpacing(0);
    today->layout()->addWidget(list);
    m_noEvents = makeSecondaryLabel(kNoEvents, 12, today);
    m_noEvents->setAlignment(Qt::AlignCenter);
    m_noEvents->setContentsMargins(0, 8, 0, 8);
    today->layout()->addWidget(m_noEvents);
    QPushButton* refresh = makeRefreshButton(today);
    connect(refresh, &QPushButton::clicked, this, [this] { m_services.manager.refresh(); });
    today->layout()->addWidget(refresh);
    settingsLayout->addWidget(today);
    layout->addWidget(m_settings);
    layout->addStretch(1);

    connect(&m_services.manager, &CalendarManager::todaysEventsChanged, this, &CalendarWidgetView::rebuild);
    connect(&m_services.manager, &CalendarManager::isAuthorizedChanged, this, &CalendarWidgetView::rebuild);
    // The other toggles on this page write to the store, where the strip item observes them; they
    // do not alter the rows here.
    calendarSettings::showStartTime.onChange(store, this, [this] { rebuild(); });
    calendarSettings::showEndTimes.onChange(store, this, [this] { rebuild(); });
    rebuild();
}

void CalendarWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.manager.refresh();
}

void CalendarWidgetView::rebuild()
{
    const bool authorized = m_services.manager.isAuthorized();
    m_access->setVisible(!authorized);
    m_settings->setVisible(authorized);
    clearLayout(m_eventList);
    m_rows.clear();
    // Read at every rebuild, not observed.
    const double c = strip::currentMenuBarScale(m_services.defaults);
    // Rows are built whether or not access is granted; without it they stay unseen inside the
    // hidden settings block.
    QWidget* parent = m_eventList->parentWidget();
    for (const CalendarEvent& event : m_services.manager.todaysEvents()) {
        auto* row = new QWidget(parent);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(8);
        const QString time = CalendarManager::eventTimeText(event, calendarSettings::showStartTime.get(m_services.store),
                                                            calendarSettings::showEndTimes.get(m_services.store));
        // An empty time gets no label at all, so the title starts at the row's leading edge, where
        // the popover would show a dash.
        if (!time.isEmpty()) {
            auto* timeLabel = makeSecondaryLabel(time, 13 * c, row);
            timeLabel->setObjectName(QStringLiteral("time"));
            timeLabel->setWordWrap(false);
            // One width for each time label lines up the titles of the rows that have one.
            timeLabel->setFixedWidth(70);
            rowLayout->addWidget(timeLabel, 0, Qt::AlignTop);
        }
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* title = new ElidedLabel(CalendarManager::eventTitle(event), 2, row);
        title->setObjectName(QStringLiteral("title"));
        // The three text sizes follow the strip scale together: at 1.2 the time is 15.6, the title
        // 18 and the location 14.4.
        title->setFont(systemFont(15 * c, QFont::Medium));
        column->addWidget(title);
        // A missing and an empty location are treated alike, so neither leaves a blank line under
        // the title.
        if (event.location && !event.location->isEmpty()) {
            auto* location = new ElidedLabel(*event.location, 1, row);
            location->setFont(systemFont(12 * c));
            setSecondaryTextColor(location);
            location->setObjectName(QStringLiteral("location"));
            column->addWidget(location);
        }
        rowLayout->addLayout(column, 1);
        m_eventList->addWidget(row);
        m_rows.append(row);
    }
    m_noEvents->setVisible(m_rows.isEmpty());
}

} // namespace tessarine::widgets::agenda
