#pragma once

#include "widgets/trackers/MoodButton.h"

#include "widgets/trackers/MoodMenuBarView.h"

#include "widgets/trackers/MoodManager.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessarine::strip {
class FlowLayout;
class PopoverAnchor;
} // namespace tessarine::strip

namespace tessarine::widgets::trackers {

class MoodIconView;

// "How are you feeling?" and a button per mood, wrapped in rows. The popover's content and the
// catalogue's full view.
class MoodWidgetView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyText =
        QStringLiteral("No moods yet. Add moods in Settings \u2192 Configure Tessarine \u2192 Mood.");

    // `scale` gives the icons' symbol size (the menu-bar scale), read at each redraw.
    MoodWidgetView(MoodManager& manager, std::function<double()> scale, QWidget* parent = nullptr);

    QList<MoodButton*> buttons() const { return m_buttons; }
    QLabel* emptyText() const { return m_empty; }

private:
    void refresh();

    MoodManager& m_manager;
    std::function<double()> m_scale;
    strip::FlowLayout* m_flow = nullptr;
    QLabel* m_empty = nullptr;
    QList<MoodButton*> m_buttons;
};

} // namespace tessarine::widgets::trackers
