/*
 * Declares a form that reports what the user does through callbacks given at construction, while
 * presets act on the manager itself.
 */
#pragma once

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

// The countdown's popover: a custom length with Set, the presets, and Reset.
class TimerPopoverContent : public QWidget {
    Q_OBJECT
public:
    // Any member may be left empty; the matching event is then ignored.
    struct Actions {
        // Gets the field's minutes as they are edited, before Set is pressed.
        std::function<void(qint64)> customMinutesChanged;
        std::function<void()> onSet;
        std::function<void()> onReset;
        // Called after a preset has been applied, so the owner can close the popover.
        std::function<void()> onDismiss;
    };

    TimerPopoverContent(TimerManager& manager, qint64 customMinutes, Actions actions, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    MinutesField* customField() const { return m_field; }
    QPushButton* setButton() const { return m_set; }
    QPushButton* resetButton() const { return m_reset; }
    QList<QPushButton*> presetButtons() const { return m_presets; }

private:
    MinutesField* m_field = nullptr;
    QPushButton* m_set = nullptr;
    QPushButton* m_reset = nullptr;
    // In the order of TimerManager::timerPresetMinutes; the buttons are owned by their Qt parent,
    // not by this list.
    QList<QPushButton*> m_presets;
};

} // namespace tessarine::widgets::trackers
