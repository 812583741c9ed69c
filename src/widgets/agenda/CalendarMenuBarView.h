#pragma once

#include "strip/PopoverAnchor.h"
#include "strip/SymbolView.h"
#include "widgets/agenda/CalendarViewServices.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::agenda {

using strip::SymbolView;

// The strip item: the calendar symbol, the number of today's events and the next events that have
// not ended. A click opens the popover under the symbol.
class CalendarMenuBarView : public QWidget {
    Q_OBJECT
public:
    CalendarMenuBarView(CalendarViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~CalendarMenuBarView() override;

    static constexpr QSize kPopoverSize{280, 340};
    // The popover takes its content's size within these bounds: a short day leaves no empty sheet.
    static constexpr strip::PopoverSizeRange kPopoverRange{QSize(220, 60), kPopoverSize};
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

} // namespace tessarine::widgets::agenda
