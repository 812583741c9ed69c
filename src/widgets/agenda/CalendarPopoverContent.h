#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/agenda/CalendarPopoverStatRow.h"
#include "widgets/agenda/CalendarViewServices.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::agenda {

// The popover: today's events, each opening its web or mail link (saying so for any other link, which
// is not opened), or else the calendar application; the access
// request when there is no access; a Refresh button. Refreshes when it comes on screen and every 60 s
// while it is shown.
class CalendarPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIntervalMs = 60'000;

    explicit CalendarPopoverContent(CalendarViewServices services, QWidget* parent = nullptr);

    // The event rows shown now, in order.
    QList<CalendarPopoverStatRow*> rows() const;
    // Each of these is none while the popover does not show it.
    QPushButton* requestAccessButton() const;
    QPushButton* refreshButton() const;
    QLabel* messageLabel() const;
    // Says that the last event clicked has a link that is not opened from here; none when it opened.
    QLabel* linkNotice() const { return m_linkNotice; }
    // Names the calendar files that were not read, and why, one line each above the events; none when
    // every file was read.
    QWidget* leftOutNotice() const { return m_leftOutNotice; }
    void openEvent(const CalendarEvent& event);
    bool isRefreshing() const { return m_timerRunning; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void scheduleRefresh(quint64 generation);

    CalendarViewServices m_services;
    QVBoxLayout* m_notices = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_requestAccess = nullptr;
    QPushButton* m_refresh = nullptr;
    strip::KeyedWidgets<QPushButton> m_events;
    QLabel* m_linkNotice = nullptr;
    QWidget* m_leftOutNotice = nullptr;
    QString m_unopenedLink;
    bool m_timerRunning = false;
    quint64 m_timerGeneration = 0;
};

} // namespace tessarine::widgets::agenda
