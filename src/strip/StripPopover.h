#pragma once

#include "strip/StripFocusRing.h"

#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QScrollArea>
#include <QWidget>

namespace tessarine::strip {

// The screen rectangle a widget covers, also for widgets inside the turned row of a vertical strip.
QRect globalRectOf(const QWidget* widget);
// The part of that rectangle the widget shows in: a view wider than its item (an item cut down to its
// symbol keeps its view whole and shows only the start) is cut to what its parents show of it. All of
// the widget when none of it shows.
QRect globalVisibleRectOf(const QWidget* widget);
// The screen point of a point in a widget, also through the turned row of a vertical strip.
QPoint globalPointOf(const QWidget* widget, QPoint point);
// The screen rectangle of the window a widget sits in, through the turned row to the strip's window.
QRect globalWindowRectOf(const QWidget* widget);

// A strip item's popover: a popup window holding the widget's content, with an arrow pointing at its
// item. It closes when the user clicks anywhere outside it; a click on its own item closes it without
// opening it again. It always fits the screen it opens on: a content larger than the room beside the
// strip keeps its size and scrolls inside.
class StripPopover : public QWidget {
    Q_OBJECT
public:
    // stripRect is the window the anchor sits in; the popover opens on its side towards the middle of
    // the screen.
    StripPopover(QWidget* content, QSize contentSize, bool forceDark, QRect anchorRect, QRect stripRect = {});

    ~StripPopover() override;

    QWidget* content() const { return m_content; }
    void replaceContent(QWidget* content);
    // A new size for the content, kept against the same edge of the anchor.
    void setContentSize(QSize size);
    // The size the content asked for, and the size it shows at (the same, unless the screen is smaller).
    QSize contentSize() const { return m_contentSize; }
    QSize shownContentSize() const;
    // The scroll area the content sits in when it does not fit the screen; null while it fits.
    QScrollArea* scroller() const { return m_scroller; }
    // Where the popover sits against its item: below, above, right of or left of it.
    enum class Edge { below, above, right, left };
    Edge edge() const { return m_edge; }
    // Shows it next to the anchor rectangle, beside the strip, kept on the anchor's screen.
    void present();
    // The anchor moved (its item grew with the strip's scale, or items before it changed): a shown
    // popover moves along, placed as present() places it.
    void setAnchor(QRect anchorRect, QRect stripRect);

signals:
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepSecondaryTextReadable();
    void place();
    QRect contentRect() const;
    // The room the content has beside the strip on the anchor's screen.
    QSize roomOnScreen(const QRect& area, Edge edge) const;
    // The content, or the scroll area holding it.
    QWidget* contentHolder() const;
    void scrollWhenLarger(QSize shown);
    // The rounded body with its arrow towards the anchor, in the popover's coordinates.
    QPainterPath shape() const;
    void updateWindowShape();
    void clipContent();
    // Hands a press that closed the popover to the program's widget under it.
    void replayPress(QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    QPointer<QWidget> m_content;
    QPointer<QScrollArea> m_scroller;
    QSize m_contentSize;
    QSize m_room;
    QRect m_anchorRect;
    QRect m_stripRect;
    bool m_cutToShape = false;
    Edge m_edge = Edge::below;
    bool m_closedEmitted = false;
};

} // namespace tessarine::strip
