#pragma once

#include "widgets/market/SystemMonitorTypes.h"

#include <QWidget>

namespace tessarine::widgets::market {

// The system monitor's page: which figures the strip and the popover show, and the separators.
class SystemMonitorWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit SystemMonitorWidgetView(platform::UserDefaults& defaults, QWidget* parent = nullptr);
    // The "Separator style" row, shown while separators are on.
    QWidget* separatorStyleRow() const { return m_styleRow; }

private:
    QWidget* m_styleRow = nullptr;
};

} // namespace tessarine::widgets::market
