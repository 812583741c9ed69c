#include "widgets/market/StocksWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "strip/TextRowList.h"
#include "widgets/market/LoadingIndicator.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/PreferenceControls.h"
#include "widgets/market/StocksControls.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/StocksTrendArrowView.h"
#include "widgets/market/StyledTextView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessarine::widgets::market {

StocksWidgetView::StocksWidgetView(StocksViewServices services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("stocksWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_controls = new StocksControls(services, StocksControls::Variant::mainView, this);
    layout->addWidget(m_controls);
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("quoteArea"));
    m_quoteArea = new QVBoxLayout(area);
    m_quoteArea->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    m_controls->attribution()->setParent(this);
    layout->addWidget(m_controls->attribution());
    m_controls->errorLabel()->setParent(this);
    layout->addWidget(m_controls->errorLabel());
    layout->addStretch(1);
    connect(&m_services.provider, &StocksProvider::stocksChanged, this, &StocksWidgetView::rebuildQuoteArea);
    connect(&m_services.provider, &StocksProvider::isLoadingChanged, this, &StocksWidgetView::rebuildQuoteArea);
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("tessarine_stocks_")))
            rebuildQuoteArea();
    });
    rebuildQuoteArea();
}

QStringList StocksWidgetView::cardTickers() const
{
    return m_cardTickers;
}

void StocksWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.provider.fetchQuotes(true);
}

void StocksWidgetView::rebuildQuoteArea()
{
    while (QLayoutItem* item = m_quoteArea->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cardTickers.clear();
    m_quoteAreaText.clear();
    QWidget* area = m_quoteArea->parentWidget();
    const platform::UserDefaults& defaults = m_services.defaults;
    const QList<StockData> quotes = orderedWithPrimaryFirst(m_services.provider.stocks(), loadPrimaryTicker(defaults));
    if (!quotes.isEmpty()) {
        const bool hideDecimals = loadDisplayFlag(defaults, stocks::kHideDecimalsKey, stocks::kDefaultHideDecimals);
        const bool hideChange = loadDisplayFlag(defaults, stocks::kHideChangeKey, stocks::kDefaultHideChange);
        const bool arrows = loadDisplayFlag(defaults, stocks::kShowTrendArrowsKey, stocks::kDefaultShowTrendArrows);
        const bool colored =
            loadDisplayFlag(defaults, stocks::kTrendArrowsColoredKey, stocks::kDefaultTrendArrowsColored);
        auto* grid = new QWidget(area);
        auto* gridLayout = new QGridLayout(grid);
        gridLayout->setVerticalSpacing(12);
        gridLayout->setColumnStretch(0, 1);
        gridLayout->setColumnStretch(1, 1);
        for (qsizetype i = 0; i < quotes.size() && i < StocksProvider::kMaxListedQuotes; ++i) {
            const StockData& quote = quotes[i];
            auto* card = new QWidget(grid);
            card->setObjectName(QStringLiteral("card:") + quote.ticker);
            auto* cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(0, 0, 0, 0);
            cardLayout->setSpacing(4);
            cardLayout->addWidget(styledLabel(quote.ticker + QStringLiteral(" (") + quote.name + u')',
                                              textStyleFont(TextStyle::subheadline, QFont::Medium), Tone::label, card));
            if (quote.missing) {
                cardLayout->addWidget(
                    styledLabel(QStringLiteral("\u2014 ")
                                    + (m_services.provider.isLoading() ? QStringLiteral("(not loaded yet)")
                                                                       : QStringLiteral("(could not be loaded)")),
                                textStyleFont(TextStyle::title2), Tone::tertiary, card));
                gridLayout->addWidget(card, static_cast<int>(i / 2), static_cast<int>(i % 2));
                m_cardTickers.append(quote.ticker);
                continue;
            }
            // A quote the last refresh could not renew is greyed and says so.
            cardLayout->addWidget(styledLabel(
                formatPrice(hideDecimals, quote.price) + (quote.stale ? QStringLiteral(" (not updated)") : QString()),
                textStyleFont(TextStyle::title2), quote.stale ? Tone::tertiary : Tone::label, card));
            auto* changeRow = new QWidget(card);
            auto* changeLayout = new QHBoxLayout(changeRow);
            changeLayout->setContentsMargins(0, 0, 0, 0);
            changeLayout->setSpacing(4);
            if (arrows)
                changeLayout->addWidget(new StocksTrendArrowView(quote.changePercentage, colored, true, changeRow));
            if (!hideChange)
                changeLayout->addWidget(styledLabel(formatChangePercent(quote.changePercentage),
                                                    textStyleFont(TextStyle::subheadline),
                                                    trendColor(true, quote.changePercentage), changeRow));
            changeLayout->addStretch(1);
            cardLayout->addWidget(changeRow);
            gridLayout->addWidget(card, static_cast<int>(i / 2), static_cast<int>(i % 2));
            m_cardTickers.append(quote.ticker);
        }
        m_quoteArea->addWidget(grid);
        if (quotes.size() > StocksProvider::kMaxListedQuotes) {
            auto* more =
                makeSubheadlineNote(strip::moreRowsText(quotes.size() - StocksProvider::kMaxListedQuotes), area);
            more->setObjectName(QStringLiteral("moreQuotes"));
            m_quoteArea->addWidget(more);
        }
        return;
    }
    if (m_services.provider.isLoading()) {
        auto* row = new QWidget(area);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->addWidget(new LoadingIndicator(20, row));
        m_quoteAreaText = QStringLiteral("Loading prices\u2026");
        rowLayout->addWidget(styledLabel(m_quoteAreaText, textStyleFont(TextStyle::body), Tone::secondary, row));
        rowLayout->addStretch(1);
        m_quoteArea->addWidget(row);
    } else if (!loadSelectedTickers(defaults).isEmpty()) {
        m_quoteAreaText = QStringLiteral("Select stocks above and wait for prices to load.");
        auto* note = makeSubheadlineNote(m_quoteAreaText, area);
        note->setContentsMargins(8, 8, 8, 8);
        m_quoteArea->addWidget(note);
    }
}

} // namespace tessarine::widgets::market

#include "moc_StocksWidgetView.cpp"
