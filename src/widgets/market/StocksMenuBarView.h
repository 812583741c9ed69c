#pragma once

#include "widgets/market/StocksViewServices.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QTimer;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::market {

class StocksStripPopoverList;

// The stocks widget's strip item. Expanded, the quotes in one line (the primary one first) over a
// pull-down menu of every quote; collapsed, a chart symbol that opens the price list. On the strip it
// drives the quote refreshes with its own timer; the configure window's preview copy never does.
class StocksMenuBarView : public QWidget {
    Q_OBJECT
public:
    StocksMenuBarView(StocksViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~StocksMenuBarView() override;

    bool configureMenuBarPreview() const { return m_preview; }
    double scale() const;
    bool isCollapsed() const;
    // The effective refresh interval, in seconds.
    qint64 effectiveIntervalSeconds() const;

    bool showFullPopover() const { return m_showFullPopover; }
    void setShowFullPopover(bool show);
    QWidget* popover() const;
    StocksStripPopoverList* popoverList() const;
    QTimer* refreshTimer() const { return m_refreshTimer; }

    // The strip texts, in order: each quote's label and the separators between them; "—" or nothing
    // (the spinner) without quotes; empty when collapsed.
    QStringList stripTexts() const;
    bool showsLoadingIndicator() const;
    // The collapsed symbol's size and side padding, in pixels.
    double collapsedSymbolSize() const;
    double collapsedPadding() const;

    // The pull-down menu of the expanded item, built afresh (the caller owns it).
    QMenu* makeMenu(QWidget* parent = nullptr);
    // What a left click does: the menu when expanded, the price list when collapsed.
    void activate();
    // The right-click menu of the collapsed item ("Settings…"); null when expanded.
    QMenu* makeContextMenu(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool displayFlag(const QString& key, bool fallback) const;
    void rebuild();
    void startRefreshTimer();
    void restartRefreshTimer();
    void stopRefreshTimer();
    void updatePopover();
    void configure();
    void onPreferenceChanged(const QString& key);

    StocksViewServices m_services;
    bool m_preview;
    bool m_showFullPopover = false;
    bool m_wasCollapsed = false;
    qint64 m_interval = 0;
    QHBoxLayout* m_row = nullptr;
    QList<QWidget*> m_pieces;
    QTimer* m_refreshTimer = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    QPointer<QMenu> m_openMenu;
};

} // namespace tessarine::widgets::market
