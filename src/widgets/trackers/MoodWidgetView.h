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

// A mood in the popover: its icon over its name on a rounded tile, highlighted while it is today's
// mood; a click logs it.
class MoodButton : public QAbstractButton {
    Q_OBJECT
public:
    MoodButton(const Mood& mood, bool isSelected, double scale, QWidget* parent = nullptr);
    const Mood& mood() const { return m_mood; }
    bool isSelected() const { return m_selected; }
    MoodIconView* icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mood m_mood;
    bool m_selected;
    MoodIconView* m_icon = nullptr;
    QLabel* m_name = nullptr;
};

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

// The mood on the strip: the icon of today's latest mood, or a smiling face when none was logged
// today. A click opens the popover; a second click closes it.
class MoodMenuBarView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoMoodToolTip = QStringLiteral("Mood \u2013 click to select");

    MoodMenuBarView(MoodManager& manager, std::function<double()> menuBarScale, bool configureMenuBarPreview,
                    QWidget* parent = nullptr);

    double scale() const;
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
