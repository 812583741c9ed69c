#pragma once

#include <QPointer>
#include <QWidget>

namespace tessarine::strip {

// A property a custom-painted control sets to true when it draws its own keyboard focus; the program
// rings any other such control the keys move to.
inline constexpr const char* kPaintsOwnFocus = "tessarinePaintsOwnFocus";

// The ring around the strip item the keyboard is on. It lies over the item's view (a view that fills
// its own background would hide a ring drawn beneath it), takes no clicks, and follows the item's place
// and size. It is drawn around the item, in the room beside it, so it covers none of the item's text.
class StripFocusRing : public QWidget {
    Q_OBJECT
public:
    // Puts a ring on `target` (around `area` of it when given), or takes it away.
    static void set(QWidget* target, bool shown, const QRect& area = {});
    static bool isShown(const QWidget* target);
    // From now on, in every window of the program, rings the control the keys move to when nothing
    // else shows they are there: a control that paints itself, a list or pane, a flat or default
    // button, a box with no text beside it. A click moves no ring: the pointer already shows where it
    // is. Does nothing when it is already in place.
    static void followKeyboardFocus();
    // Whether the style (or the control itself, by kPaintsOwnFocus) shows that the keys are on it.
    static bool showsOwnFocus(const QWidget* widget);
    ~StripFocusRing() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit StripFocusRing(QWidget* target);
    void place();

    QPointer<QWidget> m_target;
    QRect m_area;
};

} // namespace tessarine::strip
