#pragma once

#include "strip/StripFit.h"
#include "strip/StripMetrics.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace tessarine::strip {

class PopoverAnchor;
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

    // The row's entries in order (items, separators, dividers); takeEntries hands back every entry,
    // in the row or behind the overflow item, and leaves the row empty.
    void setEntries(const QList<QWidget*>& entries);
    QList<QWidget*> takeEntries();
    // The length of the edge the row must fit in; 0 or less: not known, nothing is fitted.
    void setAvailableLength(int length);

    StripFitPlan::Step fitStep() const { return m_plan.step; }
    // The entries behind the overflow item, and the item itself (none while everything fits): as big as
    // an item cut down to its symbol, on the same backing as the items.
    QList<QWidget*> overflowEntries() const;
    SymbolButton* overflowItem() const;
    // What the keyboard moves between, in order: the items the row shows, then the overflow item.
    QList<QWidget*> keyboardOrder() const;
    bool overflowOpen() const { return m_overflowOpen; }
    void setOverflowOpen(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fit();
    // Shows, refills or closes the overflow popover to match m_overflowOpen.
    void updateOverflowShelf();
    void returnOverflowed(QWidget* entry);

    bool m_drawBackground = false;
    QColor m_fill;
    double m_radius = 0;
    int m_height = 30;
    double m_scale = 1;
    int m_naturalSpacing = 0;
    int m_available = 0;
    bool m_fitting = false;
    bool m_placeQueued = false;
    QList<QPointer<QWidget>> m_entries;
    StripFitPlan m_plan;
    int m_keptInLayout = -1;
    SymbolButton* m_overflowItem = nullptr;
    PopoverAnchor* m_overflowAnchor = nullptr;
    bool m_overflowOpen = false;
};

} // namespace tessarine::strip
