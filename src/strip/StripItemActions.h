#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <Qt>

class QWidget;

namespace tessarine::strip {

// One control of a strip item that the keyboard reaches by itself: a button of the item's view, or a
// control the view paints (`painted` >= 0: its index, `rect` its place in `widget`).
struct StripItemControl {
    QWidget* widget = nullptr;
    int painted = -1;
    QRect rect;
    bool operator==(const StripItemControl&) const = default;
};

// The item's controls along the item: the buttons its view shows and the controls it paints by hand.
QList<StripItemControl> stripItemControls(QWidget* item);
// Clicks the control: a button is clicked, a painted control gets a click at its middle.
void pressStripItemControl(const StripItemControl& control);

// Presses a strip item as a click on it would: the left button opens its popover or runs its action
// (an item made of buttons presses its first), the right button opens its menu. Without buttons the
// press lands on what the item shows first (its icon, or the start of its text), where every view
// takes a click. Used by the keyboard and by screen readers, which have no pointer. False when there
// is nothing to press.
bool pressStripItem(QWidget* item, Qt::MouseButton button = Qt::LeftButton);
// A click at a point of a widget, delivered as the pointer's would be (to the child under it, then up).
void clickAt(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton);

// A control a view paints by hand (a play button drawn in the video item): its name for a screen
// reader and its rectangle in the view's coordinates.
struct PaintedControl {
    QString name;
    QRect rect;
};

// Implemented by a view that paints controls by hand: a screen reader then sees each one as a button of
// its own, pressed by a click at its middle.
class PaintedControls {
public:
    virtual ~PaintedControls();
    virtual QList<PaintedControl> paintedControls() const = 0;
};

// Implemented by a view that paints words or figures by hand (a temperature, a price, "CPU 12%"): a
// screen reader hears them as text, read when asked, so a figure changing every second announces nothing.
class PaintedText {
public:
    virtual ~PaintedText();
    virtual QString paintedText() const = 0;
};

// Screen readers see every strip item as a button they can press (and open the menu of), also items
// that draw themselves, and the controls of views that paint them; a vertical strip's turned row and
// its items as they show on the screen. Throughout the program, a widget that shows no words of its own
// is named by its tool tip, and a checkable button of an exclusive group is heard as a radio button.
// Installed once, by the strip view.
void installStripItemAccessibility();

// The dynamic property holding an accessible name the program derived (from a symbol, from a tool
// tip) rather than one a caller chose: a later tool tip replaces it, a chosen name is kept.
inline constexpr char kDerivedAccessibleName[] = "tessarineDerivedAccessibleName";
// The dynamic property holding the name a widget derives for itself when it has no tool tip (a
// symbol's): what it is heard as again once its tool tip is emptied.
inline constexpr char kUntippedAccessibleName[] = "tessarineUntippedAccessibleName";

// Marks a widget that only holds a place or takes clicks for what lies under it (a popover's anchor,
// a click catcher over a row of icons, a picture beside words that say the same): a screen reader
// passes over it, as it would over a picture marked as decoration, instead of announcing an empty
// part. A widget with words of its own, or one the keys reach, is still heard.
void setDecorative(QWidget* widget);

// Made again, as the strip's row goes into or out of the view that turns it: what a screen reader is
// told of `root` and what it holds, where it places it.
void remakeTurnedInterfaces(QWidget* root);

// The object name of the view that turns a vertical strip's row a quarter turn.
inline const QString kTurnedRowViewName = QStringLiteral("stripRotatedView");

} // namespace tessarine::strip
