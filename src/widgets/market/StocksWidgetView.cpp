/*
 * Lays out the stocks controls, a two-column grid of quote cards, and the attribution and error
 * labels from top to bottom. The constructor builds the fixed parts once; from then on the
 * provider's signals and changes to stocks defaults lead to rebuildQuoteArea(), which reads the
 * quotes and display flags afresh. That method reduces each listed quote to a ticker key and a
 * list of what its card shows, and hands both to the keyed card set, which calls makeCard() for
 * the cards it needs. Showing the view asks the provider for quotes, and the cards follow from its
 * signals.
 */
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

// The fixed widgets must exist before the closing rebuildQuoteArea() call, which uses them all
// without null checks.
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
    // The cards' grid, the count of quotes left out, the loading line and the hint stay in the area for
    // good, shown as the quotes ask: a change touches only the cards of the quotes it changes.
    m_grid = new QWidget(area);
    m_cardGrid = new QGridLayout(m_grid);
    m_cardGrid->setVerticalSpacing(12);
    m_cardGrid->setColumnStretch(0, 1);
    m_cardGrid->setColumnStretch(1, 1);
    m_quoteArea->addWidget(m_grid);
    // The cast relies on makeSubheadlineNote() returning a QLabel, since the result is used at
    // once.
    m_more = qobject_cast<QLabel*>(makeSubheadlineNote(QString(), area));
    m_more->setObjectName(QStringLiteral("moreQuotes"));
    // By default QLabel guesses from the content whether a text is rich text; this turns the guess
    // off.
    m_more->setTextFormat(Qt::PlainText);
    m_quoteArea->addWidget(m_more);
    m_loading = new QWidget(area);
    auto* loadingLayout = new QHBoxLayout(m_loading);
    loadingLayout->addWidget(new LoadingIndicator(20, m_loading));
    loadingLayout->addWidget(styledLabel(QStringLiteral("Loading prices\u2026"), textStyleFont(TextStyle::body),
                                         Tone::secondary, m_loading));
    loadingLayout->addStretch(1);
    m_quoteArea->addWidget(m_loading);
    m_hint = qobject_cast<QLabel*>(
        makeSubheadlineNote(QStringLiteral("Select stocks above and wait for prices to load."), area));
    m_hint->setContentsMargins(8, 8, 8, 8);
    m_quoteArea->addWidget(m_hint);
    // The controls supply these two labels, but they belong below the quotes, so this view takes
    // them over as its own children.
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

// Filled by the last rebuildQuoteArea(): at most kMaxListedQuotes tickers, and empty when there
// are no quotes.
QStringList StocksWidgetView::cardTickers() const
{
    return m_cardTickers;
}

// Qt also sends this event when a minimised window is restored, so quotes are asked for then too.
void StocksWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.provider.fetchQuotes(true);
}

// Builds a card in one of two forms: a missing quote gets its title and a dash line, any other its
// title, price and change row. The card is a child of m_grid but gets its cell later, in
// rebuildQuoteArea().
QWidget* StocksWidgetView::makeCard(const StockData& quote, const CardLook& look) const
{
    auto* card = new QWidget(m_grid);
    card->setObjectName(QStringLiteral("card:") + quote.ticker);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(4);
    cardLayout->addWidget(styledLabel(quote.ticker + QStringLiteral(" (") + quote.name + u')',
                                      textStyleFont(TextStyle::subheadline, QFont::Medium), Tone::label, card));
    // Returning here keeps the price and change of a missing quote from being shown as if they
    // were real figures.
    if (quote.missing) {
        cardLayout->addWidget(styledLabel(
            QStringLiteral("\u2014 ")
                + (look.loading ? QStringLiteral("(not loaded yet)") : QStringLiteral("(could not be loaded)")),
            textStyleFont(TextStyle::title2), Tone::tertiary, card));
        return card;
    }
    // A quote the last refresh could not renew is greyed and says so.
    cardLayout->addWidget(styledLabel(
        formatPrice(look.hideDecimals, quote.price) + (quote.stale ? QStringLiteral(" (not updated)") : QString()),
        textStyleFont(TextStyle::title2), quote.stale ? Tone::tertiary : Tone::label, card));
    // The arrow and the percentage are switched separately. `colored` affects the arrow alone, as
    // the percentage takes its trend colour either way. With both off the row holds just the
    // stretch.
    auto* changeRow = new QWidget(card);
    auto* changeLayout = new QHBoxLayout(changeRow);
    changeLayout->setContentsMargins(0, 0, 0, 0);
    changeLayout->setSpacing(4);
    if (look.arrows)
        changeLayout->addWidget(new StocksTrendArrowView(quote.changePercentage, look.colored, true, changeRow));
    if (!look.hideChange)
        changeLayout->addWidget(styledLabel(formatChangePercent(quote.changePercentage),
                                            textStyleFont(TextStyle::subheadline),
                                            trendColor(true, quote.changePercentage), changeRow));
    changeLayout->addStretch(1);
    cardLayout->addWidget(changeRow);
    return card;
}

// Safe to call for any change, since it derives everything from the current provider and defaults.
// The order matters: the cards are synced and placed first, then the notes are shown or hidden,
// and the area's text is read from those notes last.
void StocksWidgetView::rebuildQuoteArea()
{
    const platform::UserDefaults& defaults = m_services.defaults;
    // The primary ticker moves to the front before the cut below, so it keeps its card even when
    // the provider lists it past the limit.
    const QList<StockData> quotes = orderedWithPrimaryFirst(m_services.provider.stocks(), loadPrimaryTicker(defaults));
    const QList<StockData> listed = quotes.mid(0, StocksProvider::kMaxListedQuotes);
    CardLook look;
    look.loading = m_services.provider.isLoading();
    look.hideDecimals = loadDisplayFlag(defaults, stocks::kHideDecimalsKey, stocks::kDefaultHideDecimals);
    look.hideChange = loadDisplayFlag(defaults, stocks::kHideChangeKey, stocks::kDefaultHideChange);
    look.arrows = loadDisplayFlag(defaults, stocks::kShowTrendArrowsKey, stocks::kDefaultShowTrendArrows);
    look.colored = loadDisplayFlag(defaults, stocks::kTrendArrowsColoredKey, stocks::kDefaultTrendArrowsColored);
    // A card is made again only when what it shows changed: its quote, or a setting it draws with.
    const QVariantList lookShown{look.hideDecimals, look.hideChange, look.arrows, look.colored};
    QStringList keys;
    QVariantList shown;
    m_cardTickers.clear();
    for (const StockData& quote : listed) {
        keys.append(quote.ticker);
        m_cardTickers.append(quote.ticker);
        // This list must hold everything makeCard() reads, or a card would keep showing an old
        // value. The loading flag counts for missing quotes alone, so a refresh that starts or
        // ends does not remake the cards that have a price.
        shown.append(QVariant(QVariantList{quote.ticker, quote.name, quote.price, quote.changePercentage, quote.stale,
                                           quote.missing, quote.missing && look.loading, lookShown}));
    }
    m_cards.sync(nullptr, 0, keys, shown, [&](int index) { return makeCard(listed.at(index), look); });
    // Cards fill the grid row by row: index 0 goes to row 0, column 0, and index 3 to row 1,
    // column 1.
    m_cards.placeIn(m_cardGrid,
                    [this](QWidget* card, int index) { m_cardGrid->addWidget(card, index / 2, index % 2); });
    m_grid->setVisible(!listed.isEmpty());
    m_more->setVisible(quotes.size() > StocksProvider::kMaxListedQuotes);
    // isHidden() tells what setVisible() last asked for. isVisible() would be false while the view
    // itself is not on screen, as during the constructor's first call.
    if (!m_more->isHidden())
        m_more->setText(strip::moreRowsText(quotes.size() - StocksProvider::kMaxListedQuotes));
    // Without quotes there are three cases: the loading line during a refresh, the hint when
    // tickers are selected but no refresh runs, and an empty area when nothing is selected.
    m_loading->setVisible(quotes.isEmpty() && look.loading);
    m_hint->setVisible(quotes.isEmpty() && !look.loading && !loadSelectedTickers(defaults).isEmpty());
    m_quoteAreaText = !m_loading->isHidden() ? QStringLiteral("Loading prices\u2026")
                      : !m_hint->isHidden()  ? m_hint->text()
                                             : QString();
}

} // namespace tessarine::widgets::market

#include "moc_StocksWidgetView.cpp"
