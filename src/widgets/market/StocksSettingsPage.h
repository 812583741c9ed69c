#pragma once

#include "widgets/market/StocksControls.h"

#include <QWidget>

namespace tessarine::widgets::market {

// The stocks widget's page in the configure window.
class StocksSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit StocksSettingsPage(StocksViewServices services, QWidget* parent = nullptr);
    StocksControls* controls() const { return m_controls; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    StocksViewServices m_services;
    StocksControls* m_controls;
};

} // namespace tessarine::widgets::market
