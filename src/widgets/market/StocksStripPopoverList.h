#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QListView;
class QVBoxLayout;

namespace tessarine::strip {
template <typename Item>
class KeyedListModel;
}

namespace tessarine::widgets::market {

class StocksProvider;
struct StockData;

// The price list the collapsed strip item opens: every quote with arrow, price and change, whatever
// the display settings say, then "Configure…".
class StocksStripPopoverList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 360;

    StocksStripPopoverList(StocksProvider& provider, QFont rowFont, std::function<void()> onConfigure,
                           QWidget* parent = nullptr);

    // The tickers of the rows shown, in order.
    QStringList rowTickers() const;
    QAbstractButton* configureButton() const { return m_configure; }

private:
    void rebuild();

    StocksProvider& m_provider;
    QFont m_rowFont;
    QVBoxLayout* m_upper = nullptr;
    QAbstractButton* m_configure = nullptr;
    strip::KeyedListModel<StockData>* m_model = nullptr;
    QListView* m_list = nullptr;
    int m_rowHeight = 0;
    // What the list says when it has no rows ("Loading…"), and where it says it.
    QWidget* m_stateRow = nullptr;
    QString m_stateText;
};

} // namespace tessarine::widgets::market
