#pragma once

#include "strip/StripFit.h"
#include "strip/StripMetrics.h"

#include <QColor>
#include <QPainterPath>
#include <QRegion>
#include <QPointer>
#include <QWidget>

namespace tessarine::strip {

class NotificationCapsule;
class PopoverAnchor;
class StripView;
class SymbolButton;

// The row of items: the items in a horizontal box with the item spacing, 30 x s high, with the
// optional one-piece background behind it. When the items are longer than the screen edge, the row
// fits them (StripFit.h): tighter spacing, then items as icons, then an overflow item at the end whose
// popover holds the items that did not fit.
class StripRow : public QWidget {
    Q_OBJECT
public:
    explicit StripRow(QWidget* parent = nullptr);
    ~StripRow() override;
    void configure(const StripMetrics& metrics, QColor primary);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool drawsBackground() const { return m_drawBackground; }

    // The row's entries in order (items, separators, dividers); takeEntries hands back every entry,
    // in the row or behind the overflow item, and leaves the row empty.
    void setEntries(const QList<QWidget*>& entries);
    QList<QWidget*> takeEntries();
    // The length of the edge the row must fit in; 0 or less: not known, nothing is fitted.
    void setAvailableLength(int length);

    StripFitPlan::Step fitStep() const { return m_plan.step; }
    // The entries behind the overflow item, and the item itself (none while everything fits).
    QList<QWidget*> overflowEntries() const;
    SymbolButton* overflowItem() const;
    bool overflowOpen() const { return m_overflowOpen; }
    void setOverflowOpen(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fit();
    void returnOverflowed(QWidget* entry);

    bool m_drawBackground = false;
    QColor m_fill;
    double m_radius = 0;
    int m_height = 30;
    double m_scale = 1;
    int m_naturalSpacing = 0;
    int m_available = 0;
    bool m_fitting = false;
    QList<QPointer<QWidget>> m_entries;
    StripFitPlan m_plan;
    int m_keptInLayout = -1;
    SymbolButton* m_overflowItem = nullptr;
    PopoverAnchor* m_overflowAnchor = nullptr;
    bool m_overflowOpen = false;
};

// The horizontal strip laid out along its length: the row in its style (centred, dock chrome, notch
// split) and the message band below. Vertical strips show this same widget turned a quarter turn.
class StripBody : public QWidget {
    Q_OBJECT
public:
    explicit StripBody(StripView& view);

    StripRow* row() const { return m_row; }
    void setCapsule(NotificationCapsule* capsule);
    NotificationCapsule* capsule() const { return m_capsule; }
    // Places the row, the chrome and the message for the current metrics; returns the dock chrome's
    // outer size (zero outside the dock style).
    QSizeF relayout(const StripMetrics& metrics, bool hasItems);
    QRectF rowRect() const { return m_rowRect; }
    QRectF notchBodyRect() const { return m_notchBodyRect; }
    QRectF dockRect() const { return m_dockRect; }
    // Opaque drawing for a desktop without a compositor: the dock chrome without see-through or shadow.
    void setOpaque(bool opaque);
    // What the dock and notch styles draw (the dock chrome; the notch and the message below it), in
    // the body's coordinates; empty for the full-length styles, which draw the whole strip.
    QRegion drawnRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The notch body with its two flanks.
    QPainterPath notchPath() const;

    StripView& m_view;
    StripRow* m_row;
    QPointer<NotificationCapsule> m_capsule;
    QRectF m_rowRect;
    QRectF m_notchBodyRect;
    QRectF m_notchStripRect;
    QRectF m_dockRect;
    bool m_notch = false;
    bool m_dock = false;
    bool m_opaque = false;
    double m_scale = 1;
};

} // namespace tessarine::strip
