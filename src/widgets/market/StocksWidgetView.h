#pragma once

#include "widgets/market/StocksViewServices.h"

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace tessarine::widgets::market {

class StocksControls;

// The stocks widget's main view: the same controls and presets, and a card per quote.
class StocksWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit StocksWidgetView(StocksViewServices services, QWidget* parent = nullptr);
    StocksControls* controls() const { return m_controls; }
    // The cards' tickers in order, or the quote area's text when there are none.
    QStringList cardTickers() const;
    QString quoteAreaText() const { return m_quoteAreaText; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildQuoteArea();

    StocksViewServices m_services;
    StocksControls* m_controls;
    QVBoxLayout* m_quoteArea = nullptr;
    QStringList m_cardTickers;
    QString m_quoteAreaText;
};

} // namespace tessarine::widgets::market
