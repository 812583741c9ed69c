/*
 * Draws today's events on the strip as a symbol, a count and a line of coming events, and toggles
 * the popover that lists them. It holds no events itself: changes to the manager's list, the
 * passing of an event's end, the menu bar scale and the settings lead to one redraw, which reads
 * everything afresh. Showing the item asks the manager for a fetch, and the result comes back
 * through the same signals. Clicks go through one open flag, which the popover anchor is then
 * asked to follow.
 */
#include "widgets/agenda/CalendarMenuBarView.h"

#include "platform/calendar/CalendarApplication.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/CalendarPopoverContent.h"
#include "widgets/agenda/CalendarSettings.h"
#include "widgets/agenda/CalendarViewServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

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
    // Titles come from calendar data, so markup in one is shown as typed instead of being
    // rendered.
    m_upcoming->setTextFormat(Qt::PlainText);
    layout->addWidget(m_upcoming);
    // The popover points at the item. The popover decides its side from the anchor's shape, and the
    // symbol alone is taller than wide, which reads as a vertical strip.
    m_anchor = new strip::PopoverAnchor(this, {kPopoverSize, false, false, kPopoverRange});

    auto& store = m_services.store;
    connect(&m_services.manager, &CalendarManager::todaysEventsChanged, this, &CalendarMenuBarView::redraw);
    // The list is unchanged here, but the upcoming text depends on the clock and would go on
    // showing an event that has ended.
    connect(&m_services.manager, &CalendarManager::upcomingChanged, this, &CalendarMenuBarView::redraw);
    connect(&store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &CalendarMenuBarView::redraw);
    for (const auto* setting : {&calendarSettings::showEventCount, &calendarSettings::showUpcomingEvent,
                                &calendarSettings::showStartTime, &calendarSettings::showEndTimes})
        setting->onChange(store, this, [this] { redraw(); });
    calendarSettings::eventCount.onChange(store, this, [this] { redraw(); });
    // Sets the first texts, sizes and visibility, so it has to come after all the child widgets
    // exist.
    redraw();
}

CalendarMenuBarView::~CalendarMenuBarView()
{
    // The callbacks handed to the anchor use this view's members, so the popover goes while those
    // still exist. Deleting null does nothing when none is open.
    delete popover();
}

double CalendarMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_services.store.tessarineMenuBarScale();
}

// Keeps the manager's order by start, and an event already under way still counts. With a limit of
// 2 at 10:00, events ending at 9:30, 11:00, 12:00 and 13:00 give the 11:00 and 12:00 ones.
QList<CalendarEvent> CalendarMenuBarView::upcomingEvents() const
{
    const QDateTime now = m_services.clock.now();
    QList<CalendarEvent> upcoming;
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

// Empty both when the setting is off and when nothing is left today; redraw hides the label in
// either case.
QString CalendarMenuBarView::upcomingText() const
{
    if (!calendarSettings::showUpcomingEvent.get(m_services.store))
        return {};
    QStringList lines;
    for (const CalendarEvent& event : upcomingEvents())
        lines.append(CalendarManager::eventLineText(event, calendarSettings::showStartTime.get(m_services.store),
                                                    calendarSettings::showEndTimes.get(m_services.store)));
    return lines.join(kSeparator);
}

void CalendarMenuBarView::redraw()
{
    const double s = scale();
    m_icon->setPixelSize(17 * s);
    // Rounded, not truncated: at scale 1.25, 32.5 becomes 33.
    m_iconFrame->setFixedHeight(int(std::lround(26 * s)));
    setMinimumWidth(int(std::lround(26 * s)));
    // Drawn s points below its place in the row.
    m_iconFrame->setContentsMargins(0, int(std::lround(s)), 0, 0);
    QFont countFont = systemFont(15 * s);
    countFont.setStyleHint(QFont::Monospace);
    countFont.setFamily(QStringLiteral("monospace"));
    m_count->setFont(countFont);
    // Counts the whole day, ended events included, so it can exceed the number of events listed
    // beside it.
    m_count->setText(QString::number(m_services.manager.todaysEvents().size()));
    m_count->setVisible(calendarSettings::showEventCount.get(m_services.store));
    m_upcoming->setFont(systemFont(13 * s));
    const QString text = upcomingText();
    m_upcoming->setText(text);
    // A hidden label takes neither width nor spacing in the row.
    m_upcoming->setVisible(!text.isEmpty());
    adjustSize();
    updateGeometry();
}

void CalendarMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A preview shows what the manager already holds and starts no fetch.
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
    // Dragging off the item before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setShowPopover(!m_showPopover);
    QWidget::mouseReleaseEvent(event);
}

void CalendarMenuBarView::setShowPopover(bool show)
{
    // Without a change the anchor is not called again. The flag is set before the call because
    // updatePopover reads it.
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void CalendarMenuBarView::updatePopover()
{
    // The first callback only resets the flag, so the next click opens again; the second builds
    // new content on request.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; }, [this] { return new CalendarPopoverContent(m_services); });
}

QWidget* CalendarMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::agenda

#include "moc_CalendarMenuBarView.cpp"
