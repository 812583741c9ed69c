#pragma once

#include "widgets/trackers/TimerPopoverContent.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class FlowLayout;
class MenuBarTimeText;
class PopoverAnchor;
} // namespace tessarine::strip

namespace tessarine::widgets::trackers {

class MinutesField;
class TimerManager;

// The countdown on the strip: the timer symbol and the time left. A left click starts or pauses it
// (nothing when no time is left); a right click opens the popover with the current length in minutes.
// Clicks act the same in the configure window's preview, which only draws at scale 1.
class TimerMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kPopoverSize{200, 180};
    static constexpr QSize kPopoverSizeLimit{400, 480};

    TimerMenuBarView(TimerManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                     QWidget* parent = nullptr);

    double scale() const;
    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    qint64 customMinutes() const { return m_customMinutes; }

    QLabel* icon() const { return m_icon; }
    strip::MenuBarTimeText* timeText() const { return m_time; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    // The open popover's content, or null.
    TimerPopoverContent* popoverContent() const;

    void leftClick();
    void rightClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshSymbol();
    void updatePopover();

    TimerManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_showPopover = false;
    qint64 m_customMinutes = 5;
    QLabel* m_icon = nullptr;
    strip::MenuBarTimeText* m_time = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::trackers
