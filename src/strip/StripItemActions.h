#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <Qt>

class QWidget;

namespace tessarine::strip {

// Presses a strip item as a click on it would: the left button opens its popover or runs its action,
// the right button its menu. The press lands on what the item shows first (its icon, or the start of
// its text), where every view takes a click; a button is clicked. Used by the keyboard and by screen
// readers, which have no pointer. False when there is nothing to press.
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

// Screen readers see every strip item as a button they can press (and open the menu of), also items
// that draw themselves, and the controls of views that paint them. Installed once, by the strip view.
void installStripItemAccessibility();

} // namespace tessarine::strip
