#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/market/StocksModel.h"
#include "widgets/market/StocksViewServices.h"

#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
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
    // The display settings a card draws with, and whether a refresh is under way.
    struct CardLook {
        bool loading = false;
        bool hideDecimals = false;
        bool hideChange = false;
        bool arrows = false;
        bool colored = false;
    };
    QWidget* makeCard(const StockData& quote, const CardLook& look) const;
    void rebuildQuoteArea();

    StocksViewServices m_services;
    StocksControls* m_controls;
    QVBoxLayout* m_quoteArea = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_cardGrid = nullptr;
    strip::KeyedWidgets<QWidget> m_cards;
    QLabel* m_more = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_hint = nullptr;
    QStringList m_cardTickers;
    QString m_quoteAreaText;
};

} // namespace tessarine::widgets::market
