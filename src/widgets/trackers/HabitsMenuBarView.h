#pragma once

#include "widgets/trackers/HabitStripButton.h"

#include "widgets/trackers/HabitManager.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class MenuBarRightClickOverlay;
class PopoverAnchor;
} // namespace tessarine::strip

namespace tessarine::widgets::trackers {

// The habits on the strip: the first few side by side, or (collapsed) a heart and "done/shown". A
// right-click anywhere over the item opens or closes the popover listing every habit; the configure
// window's preview draws at scale 1 and has no popover.
class HabitsMenuBarView : public QWidget {
    Q_OBJECT
public:
    HabitsMenuBarView(HabitManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                      QWidget* parent = nullptr);

    double scale() const;
    QList<Habit> visibleHabits() const;
    int completedVisibleCount() const;
    qint64 popoverHabitCount() const { return m_manager.habits().size(); }

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    void togglePopover() { setShowPopover(!m_showPopover); }

    QList<HabitStripButton*> buttons() const { return m_buttons; }
    QLabel* countText() const { return m_count; }
    QLabel* heart() const { return m_heart; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    strip::MenuBarRightClickOverlay* rightClickMonitor() const { return m_monitor; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void placeButtons(const QList<Habit>& visible, double scale);
    void updatePopover();
    strip::PopoverAnchor* makeAnchor(QSize size);
    QWidget* makePopoverContent(qint64 count);

    HabitManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_showPopover = false;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_heart = nullptr;
    QLabel* m_count = nullptr;
    QList<HabitStripButton*> m_buttons;
    strip::PopoverAnchor* m_anchor = nullptr;
    QSize m_anchorSize;
    strip::MenuBarRightClickOverlay* m_monitor = nullptr;
};

} // namespace tessarine::widgets::trackers
