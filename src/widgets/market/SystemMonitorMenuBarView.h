#pragma once

#include "widgets/market/SystemMonitorTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::market {

class MetricCell;
class MetricSeparator;

// The system monitor's strip item: up to five figures side by side, with separators between them,
// and a popover with the same figures in full. On the strip it samples every 2 s while shown.
class SystemMonitorMenuBarView : public QWidget {
    Q_OBJECT
public:
    SystemMonitorMenuBarView(SystemMonitorViewServices services, bool configureMenuBarPreview,
                             QWidget* parent = nullptr);
    ~SystemMonitorMenuBarView() override;

    double scale() const;
    int rowSpacing() const;
    QList<MetricCell*> cells() const;
    QList<MetricSeparator*> separators() const;
    // The ids of the row's pieces in order: cell labels, separator identities, or "fallback".
    QStringList pieceIds() const;

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    void togglePopover() { setShowPopover(!m_showPopover); }
    QWidget* popover() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void refreshValues();
    void updatePopover();

    SystemMonitorViewServices m_services;
    bool m_preview;
    bool m_showPopover = false;
    QString m_structure;
    QHBoxLayout* m_row = nullptr;
    QList<QWidget*> m_pieces;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::market
