#pragma once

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

// A mood in the popover: its icon over its name on a rounded tile, highlighted while it is today's
// mood; a click logs it.
class MoodButton : public QAbstractButton {
    Q_OBJECT
public:
    MoodButton(const Mood& mood, bool isSelected, double scale, QWidget* parent = nullptr);
    const Mood& mood() const { return m_mood; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    MoodIconView* icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection();

    Mood m_mood;
    bool m_selected;
    MoodIconView* m_icon = nullptr;
    QLabel* m_name = nullptr;
};

} // namespace tessarine::widgets::trackers
