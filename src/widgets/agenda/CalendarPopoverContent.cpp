#include "widgets/agenda/CalendarPopoverContent.h"

#include "platform/calendar/CalendarApplication.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/CalendarPopoverStatRow.h"
#include "widgets/agenda/CalendarSettings.h"
#include "widgets/agenda/CalendarViewServices.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::agenda {

namespace {

constexpr qsizetype kShownLinkLength = 120;
constexpr qsizetype kShownLeftOutFiles = 3;

} // namespace

CalendarPopoverContent::CalendarPopoverContent(CalendarViewServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("calendarPopoverContent"));
    setMinimumWidth(220);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    // What a notice says stays in view above the events, however many there are.
    m_notices = new QVBoxLayout;
    m_notices->setContentsMargins(0, 0, 0, 0);
    m_notices->setSpacing(8);
    outer->addLayout(m_notices);
    auto* scroll = new QScrollArea(this);
    // The keys can rest on it to scroll: a screen reader hears what it lists.
    scroll->setAccessibleName(QStringLiteral("Events"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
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
    // The message, the Refresh button and the access request stand around the event rows for good, shown
    // as the state asks: a change to the events touches only the rows it changes.
    m_message = makeCalendarSecondaryLabel(QString(), strip::textStyleFont(strip::TextStyle::callout), body);
    m_list->addWidget(m_message);
    m_refresh = makeCalendarRefreshButton(body);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_services.manager.refresh(); });
    m_list->addWidget(m_refresh, 0, Qt::AlignLeading);
    m_requestAccess = new QPushButton(QStringLiteral("Request Calendar Access…"), body);
    m_requestAccess->setObjectName(QStringLiteral("requestAccessButton"));
    m_requestAccess->setDefault(true);
    connect(m_requestAccess, &QPushButton::clicked, this, [this] { m_services.manager.requestAccess(); });
    m_list->addWidget(m_requestAccess, 0, Qt::AlignLeading);
    connect(&m_services.manager, &CalendarManager::todaysEventsChanged, this, &CalendarPopoverContent::rebuild);
    connect(&m_services.manager, &CalendarManager::isAuthorizedChanged, this, &CalendarPopoverContent::rebuild);
    connect(&m_services.manager, &CalendarManager::leftOutFilesChanged, this, &CalendarPopoverContent::rebuild);
    calendarSettings::showStartTime.onChange(m_services.store, this, [this] { rebuild(); });
    calendarSettings::showEndTimes.onChange(m_services.store, this, [this] { rebuild(); });
    rebuild();
}

QList<CalendarPopoverStatRow*> CalendarPopoverContent::rows() const
{
    QList<CalendarPopoverStatRow*> rows;
    for (QPushButton* button : m_events.widgets())
        rows.append(button->findChild<CalendarPopoverStatRow*>(QString(), Qt::FindDirectChildrenOnly));
    return rows;
}

QPushButton* CalendarPopoverContent::requestAccessButton() const
{
    return m_requestAccess->isHidden() ? nullptr : m_requestAccess;
}

QPushButton* CalendarPopoverContent::refreshButton() const
{
    return m_refresh->isHidden() ? nullptr : m_refresh;
}

QLabel* CalendarPopoverContent::messageLabel() const
{
    return m_message->isHidden() ? nullptr : m_message;
}

void CalendarPopoverContent::rebuild()
{
    clearLayout(m_notices);
    m_linkNotice = nullptr;
    m_leftOutNotice = nullptr;
    QWidget* body = m_list->parentWidget();
    const bool authorized = m_services.manager.isAuthorized();
    const QList<CalendarEvent> events = authorized ? m_services.manager.todaysEvents() : QList<CalendarEvent>();
    m_message->setText(authorized ? kNoEventsTodayText : kCalendarAccessText);
    m_message->setVisible(!authorized || events.isEmpty());
    m_refresh->setVisible(authorized);
    m_requestAccess->setVisible(!authorized);
    QVariantList shownEvents;
    QStringList times;
    for (const CalendarEvent& event : events) {
        times.append(CalendarManager::eventTimeText(event, calendarSettings::showStartTime.get(m_services.store),
                                                    calendarSettings::showEndTimes.get(m_services.store)));
        shownEvents.append(QVariant(QVariantList{QVariant::fromValue(event), times.constLast()}));
    }
    // The rows stand after the message; an event that stays keeps its row, and the one clicked is freed on
    // the next turn when it goes.
    m_events.sync(m_list, 1, calendarEventKeys(events), shownEvents, [&](int index) {
        const CalendarEvent& event = events.at(index);
        const QString& time = times.at(index);
        auto* button = new RowButton(body);
        // In the popover an event opens from the keys too; the row buttons take no focus where they
        // stand on the strip, which never has it.
        button->setFocusPolicy(Qt::StrongFocus);
        // A button is one line high by default; a title on two lines makes the row taller.
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* row = new CalendarPopoverStatRow(QStringLiteral("calendar"), CalendarManager::eventTitle(event),
                                               time.isEmpty() ? QStringLiteral("\u2014") : time, button);
        auto* rowLayout = new QHBoxLayout(button);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(row);
        connect(button, &QPushButton::clicked, this, [this, event] { openEvent(event); });
        return button;
    });
    // The keys walk the rows in the order they stand, then reach Refresh.
    const QList<QPushButton*> buttons = m_events.widgets();
    QList<QWidget*> chain(buttons.begin(), buttons.end());
    chain.append(m_refresh);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    if (authorized) {
        if (!m_unopenedLink.isEmpty()) {
            // The link as the calendar has it, so it can be copied; a very long one is cut short.
            const QString shown = m_unopenedLink.size() > kShownLinkLength
                                      ? m_unopenedLink.left(kShownLinkLength - 1) + u'\u2026'
                                      : m_unopenedLink;
            m_linkNotice = makeCalendarSecondaryLabel(
                QStringLiteral("This event's link was not opened: only web and e-mail links open from here.\n") + shown,
                strip::textStyleFont(strip::TextStyle::subheadline), body);
            m_linkNotice->setObjectName(QStringLiteral("linkNotice"));
            m_linkNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // A link has no spaces to wrap at: it never widens the popover, and can still be selected.
            m_linkNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_notices->addWidget(m_linkNotice);
        }
        if (const QList<platform::CalendarFileLeftOut>& leftOut = m_services.manager.leftOutFiles();
            !leftOut.isEmpty()) {
            // Which file was not read and why, where the user misses its events. Sync tools name files
            // after long calendar addresses: each line is cut to the popover's width, a name in its middle.
            m_leftOutNotice = new QWidget(this);
            m_leftOutNotice->setObjectName(QStringLiteral("leftOutNotice"));
            auto* lines = new QVBoxLayout(m_leftOutNotice);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            QStringList paths;
            auto addLine = [&](const QString& text, const QString& path) {
                auto* line = new ElidedLabel(text, 3, m_leftOutNotice);
                line->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
                setSecondaryTextColor(line);
                if (!path.isEmpty())
                    line->setToolTip(platform::plainToolTip(path));
                lines->addWidget(line);
            };
            for (qsizetype i = 0; i < leftOut.size(); ++i) {
                paths.append(leftOut[i].path);
                if (i < kShownLeftOutFiles)
                    addLine(QStringLiteral("%1 was left out: %2.")
                                .arg(QFileInfo(leftOut[i].path).fileName(), leftOut[i].reason),
                            leftOut[i].path);
            }
            if (leftOut.size() > kShownLeftOutFiles)
                addLine(
                    QStringLiteral("%1 more calendar files were left out.").arg(leftOut.size() - kShownLeftOutFiles),
                    {});
            m_leftOutNotice->setToolTip(platform::plainToolTip(paths.join(u'\n')));
            m_notices->addWidget(m_leftOutNotice);
        }
    }
}

void CalendarPopoverContent::openEvent(const CalendarEvent& event)
{
    // The popover stays open. A calendar from elsewhere can carry a link to a local file or to a
    // program's own scheme: those are named, not opened.
    const QString unopened = m_unopenedLink;
    if (!event.url || event.url->isEmpty()) {
        m_unopenedLink.clear();
        m_services.opening.openCalendarApplication();
    } else if (CalendarManager::opensDirectly(*event.url)) {
        m_unopenedLink.clear();
        m_services.opening.openUrl(*event.url);
    } else {
        m_unopenedLink = event.url->toString();
    }
    if (m_unopenedLink != unopened)
        rebuild();
}

void CalendarPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.manager.refresh();
    m_timerRunning = true;
    scheduleRefresh(++m_timerGeneration);
}

void CalendarPopoverContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timerRunning = false;
    ++m_timerGeneration;
}

void CalendarPopoverContent::scheduleRefresh(quint64 generation)
{
    m_services.schedule(std::chrono::milliseconds(kRefreshIntervalMs), this, [this, generation] {
        if (generation != m_timerGeneration)
            return; // a wait of an earlier showing
        m_services.manager.refresh();
        scheduleRefresh(generation);
    });
}

} // namespace tessarine::widgets::agenda

#include "moc_CalendarPopoverContent.cpp"
