#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/agenda/CalendarViewServices.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessarine::widgets::agenda {

// The calendar's page in the configure window: the access button without access, else a hint, the
// strip item's display settings and today's events with a Refresh button.
class CalendarWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit CalendarWidgetView(CalendarViewServices services, QWidget* parent = nullptr);

    QWidget* accessSection() const { return m_access; }
    QWidget* settingsSections() const { return m_settings; }
    // The event rows of "Today's events", in order.
    QList<QWidget*> eventRows() const { return m_rows.widgets(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    CalendarViewServices m_services;
    QWidget* m_access = nullptr;
    QWidget* m_settings = nullptr;
    QVBoxLayout* m_eventList = nullptr;
    QLabel* m_noEvents = nullptr;
    strip::KeyedWidgets<QWidget> m_rows;
};

} // namespace tessarine::widgets::agenda
