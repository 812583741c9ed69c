#pragma once

#include "strip/SymbolView.h"

#include "widgets/agenda/CalendarManager.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

#include "platform/clock/Clock.h"

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::strip {
class ElidedLabel;
}

namespace tessarine::widgets::agenda {

using strip::SymbolView;

// Where the calendar views send the user: an event's own link, else the desktop's calendar application.
struct CalendarOpening {
    std::function<void(const QUrl&)> openUrl;
    std::function<void()> openCalendarApplication;
    // Where "Open Calendar in System Settings" leads: the folder the calendars are read from.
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

// One row of the popover: a symbol, the title on up to two lines, and the value at the trailing edge.
class CalendarPopoverStatRow : public QWidget {
    Q_OBJECT
public:
    CalendarPopoverStatRow(const QString& icon, const QString& title, const QString& value, QWidget* parent = nullptr);
    QString title() const;
    QString value() const;

    // The title as drawn: wrapped on at most two lines, the rest cut with an ellipsis.
    QString shownTitle() const;
    QLabel* valueLabel() const { return m_value; }

private:
    strip::ElidedLabel* m_title;
    QLabel* m_value;
};

// The popover: today's events, each opening its link (or the calendar application); the access
// request when there is no access; a Refresh button. Refreshes when it comes on screen and every 60 s
// while it is shown.
class CalendarPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIntervalMs = 60'000;

    explicit CalendarPopoverContent(CalendarViewServices services, QWidget* parent = nullptr);

    // The event rows shown now, in order.
    QList<CalendarPopoverStatRow*> rows() const;
    QPushButton* requestAccessButton() const { return m_requestAccess; }
    QPushButton* refreshButton() const { return m_refresh; }
    QLabel* messageLabel() const { return m_message; }
    void openEvent(const CalendarEvent& event);
    bool isRefreshing() const { return m_timerRunning; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void scheduleRefresh(quint64 generation);

    CalendarViewServices m_services;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_requestAccess = nullptr;
    QPushButton* m_refresh = nullptr;
    QList<CalendarPopoverStatRow*> m_rows;
    bool m_timerRunning = false;
    quint64 m_timerGeneration = 0;
};

// The strip item: the calendar symbol, the number of today's events and the next events that have
// not ended. A click opens the popover under the symbol.
class CalendarMenuBarView : public QWidget {
    Q_OBJECT
public:
    CalendarMenuBarView(CalendarViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~CalendarMenuBarView() override;

    static constexpr QSize kPopoverSize{280, 340};
    static inline const QString kSeparator = QStringLiteral("  \u2022  ");

    // The events that have not ended yet, at most the event-count setting.
    QList<CalendarEvent> upcomingEvents() const;
    QString upcomingText() const;
    double scale() const;

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    QWidget* popover() const;
    SymbolView* icon() const { return m_icon; }
    QLabel* countLabel() const { return m_count; }
    QLabel* upcomingLabel() const { return m_upcoming; }

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void redraw();
    void updatePopover();

    CalendarViewServices m_services;
    bool m_preview;
    bool m_showPopover = false;
    QWidget* m_iconFrame = nullptr;
    SymbolView* m_icon = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_upcoming = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
};

// The calendar's page in the configure window: the access button without access, else a hint, the
// strip item's display settings and today's events with a Refresh button.
class CalendarWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit CalendarWidgetView(CalendarViewServices services, QWidget* parent = nullptr);

    QWidget* accessSection() const { return m_access; }
    QWidget* settingsSections() const { return m_settings; }
    // The event rows of "Today's events", in order.
    QList<QWidget*> eventRows() const { return m_rows; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    CalendarViewServices m_services;
    QWidget* m_access = nullptr;
    QWidget* m_settings = nullptr;
    QVBoxLayout* m_eventList = nullptr;
    QLabel* m_noEvents = nullptr;
    QList<QWidget*> m_rows;
};

} // namespace tessarine::widgets::agenda
