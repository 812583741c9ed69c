#pragma once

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
class MoodWidgetView;

// The mood on the strip: the icon of today's latest mood, or a smiling face when none was logged
// today. A click opens the popover; a second click closes it.
class MoodMenuBarView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoMoodToolTip = QStringLiteral("Mood \u2013 click to select");

    MoodMenuBarView(MoodManager& manager, std::function<double()> menuBarScale, bool configureMenuBarPreview,
                    QWidget* parent = nullptr);

    double scale() const;
    // The strip's scale changed: the icon is measured and drawn at the new one. The strip keeps its
    // items through a new scale, so a view that read it once would stay at the old size.
    void followScale();
    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    QSize popoverSize() const;

    MoodIconView* icon() const { return m_icon; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    MoodWidgetView* popoverContent() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void updatePopover();
    strip::PopoverAnchor* makeAnchor();

    MoodManager& m_manager;
    std::function<double()> m_menuBarScale;
    bool m_preview;
    bool m_showPopover = false;
    MoodIconView* m_icon = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    QSize m_anchorSize;
};

} // namespace tessarine::widgets::trackers
