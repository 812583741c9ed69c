/*
 * Shows the provider's quotes as a scrolling price list with a button beneath it. Changes to the
 * quotes or to the loading state both lead to rebuild(), which passes the quotes to a model keyed
 * by ticker, fits the list's height to the number of rows and puts a line of text in place of an
 * empty list. The delegate paints straight from the model's quotes rather than through item roles.
 * Nothing here starts a fetch, and the provider is held by reference, so it has to stay alive
 * while the widget is in use.
 */
#include "widgets/market/StocksStripPopoverList.h"

#include "strip/HoverKeptView.h"
#include "widgets/market/FlatTextButton.h"
#include "widgets/market/LoadingIndicator.h"
#include "strip/KeyedListModel.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/StyledTextView.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QListView>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

namespace {

constexpr int kListHeight = 280;

constexpr int kMargin = 12;
constexpr int kRowSpacing = 10;

// Gives views and accessibility tools the ticker as the row's text; price and change are not
// offered through a role, since the delegate reads them from the quote.
QVariant quoteData(const StockData& quote, int role)
{
    return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(quote.ticker) : QVariant();
}

// One row of the price list: arrow and ticker, price, change, in three columns of equal width.
class PriceRowDelegate : public QStyledItemDelegate {
public:
    PriceRowDelegate(QFont rowFont, QObject* parent) : QStyledItemDelegate(parent), m_rowFont(std::move(rowFont)) {}

    // Rounds the font's height up and adds 2, so a height of 15.4 gives 18. The constructor keeps
    // this value for rebuild(), which must count rows at the height sizeHint() reports.
    int rowHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(m_rowFont).height())) + 2; }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Only the height matters: a list view stacking its rows top to bottom stretches them to
        // the viewport's width. The spacing is part of the item, below the painted row.
        return {1, rowHeight() + kRowSpacing};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast is unchecked, so the list must use this model directly; a proxy model in
        // between would make it invalid.
        const auto* model = static_cast<const strip::KeyedListModel<StockData>*>(index.model());
        if (index.row() >= model->rowCount())
            return;
        const StockData& quote = model->item(index.row());
        const QPalette& palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        const QRectF row(option.rect.left() + kMargin, option.rect.top(), option.rect.width() - 2 * kMargin,
                         rowHeight());
        // Two gaps of 6 come off before the split. An item 300 wide leaves 276 inside the margins
        // and columns of 88, starting at 12, 106 and 200 and ending at 288.
        const double column = (row.width() - 12.0) / 3.0;
        const QRectF leading(row.left(), row.top(), column, row.height());
        const QRectF centre(row.left() + column + 6, row.top(), column, row.height());
        const QRectF trailing(row.left() + 2 * column + 12, row.top(), column, row.height());
        // A quote the last refresh could not renew is greyed.
        const Tone tone = quote.stale || quote.missing ? Tone::greyed : trendColor(true, quote.changePercentage);

        const QFont glyphFont = systemFont(13, QFont::Black);
        painter->setFont(glyphFont);
        painter->setPen(toneColor(tone, palette));
        const QString glyph = quote.missing ? QString() : trendGlyph(quote.changePercentage);
        painter->drawText(leading, Qt::AlignLeft | Qt::AlignVCenter, glyph);
        // The ticker starts 4 after the arrow. A missing quote has an empty glyph of zero width,
        // so its ticker moves left to 4 from the column's edge.
        const double glyphWidth = QFontMetricsF(glyphFont).horizontalAdvance(glyph) + 4;
        const QFont tickerFont = textStyleFont(TextStyle::subheadline);
        painter->setFont(tickerFont);
        painter->setPen(toneColor(quote.stale || quote.missing ? Tone::greyed : Tone::label, palette));
        const QRectF tickerRect = leading.adjusted(glyphWidth, 0, 0, 0);
        painter->drawText(tickerRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(tickerFont).elidedText(quote.ticker, Qt::ElideRight, tickerRect.width()));

        painter->setFont(m_rowFont);
        if (quote.missing) {
            // Not fetched yet: a dash where the price would be, and no change.
            painter->setPen(toneColor(Tone::greyed, palette));
            painter->drawText(centre, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("\u2014"));
        } else {
            // Uses the pen still set from the ticker, so the price is in the label tone, or greyed
            // when stale. The trend's pen must come after this call, or the price would take its
            // colour.
            painter->drawText(centre, Qt::AlignHCenter | Qt::AlignVCenter, formatPrice(false, quote.price));
            painter->setPen(toneColor(tone, palette));
            painter->drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, formatChangePercent(quote.changePercentage));
        }
        painter->restore();
    }

private:
    QFont m_rowFont;
};

// The price list, with room above the first row and below the last inside what scrolls.
class PriceList : public strip::HoverKeptView<QListView> {
public:
    explicit PriceList(QWidget* parent) : strip::HoverKeptView<QListView>(parent)
    {
        // The bottom margin is only 2, because the last item already ends in 10 of spacing;
        // together they match the 12 above the first row.
        setViewportMargins(0, kMargin, 0, kMargin - kRowSpacing);
    }
};

StyledTextView* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new StyledTextView(parent);
    StyledText styled;
    styled.append(text, textStyleFont(TextStyle::subheadline), Tone::secondary);
    label->setStyledText(styled);
    return label;
}

} // namespace

StocksStripPopoverList::StocksStripPopoverList(StocksProvider& provider, QFont rowFont,
                                               std::function<void()> onConfigure, QWidget* parent)
    : QWidget(parent), m_provider(provider), m_rowFont(std::move(rowFont))
{
    setObjectName(QStringLiteral("stocksStripPopoverList"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The list and the state row share this container, so a state row appended later still lands
    // above the divider.
    auto* upper = new QWidget(this);
    m_upper = new QVBoxLayout(upper);
    m_upper->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(upper);
    m_model =
        new strip::KeyedListModel<StockData>([](const StockData& quote) { return quote.ticker; }, &quoteData, this);
    m_list = new PriceList(upper);
    m_list->setObjectName(QStringLiteral("priceList"));
    m_list->setModel(m_model);
    auto* delegate = new PriceRowDelegate(m_rowFont, m_list);
    m_rowHeight = delegate->rowHeight();
    m_list->setItemDelegate(delegate);
    // Holds because sizeHint() ignores the index; rows of differing height would need this turned
    // off and the height sum in rebuild() changed.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_upper->addWidget(m_list);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,0.35); border: none;"));
    layout->addWidget(divider);
    m_configure = new FlatTextButton(QStringLiteral("Configure\u2026"), this);
    m_configure->setObjectName(QStringLiteral("configureButton"));
    // The callback may be empty, in which case a click does nothing.
    connect(m_configure, &QAbstractButton::clicked, this, [onConfigure = std::move(onConfigure)] {
        if (onConfigure)
            onConfigure();
    });
    layout->addWidget(m_configure);
    // Takes up spare height, keeping the divider and button right below a short list.
    layout->addStretch(1);
    connect(&m_provider, &StocksProvider::stocksChanged, this, &StocksStripPopoverList::rebuild);
    // Needed besides stocksChanged, because the text for an empty list depends on whether a fetch
    // is running.
    connect(&m_provider, &StocksProvider::isLoadingChanged, this, &StocksStripPopoverList::rebuild);
    // Comes last, as it uses the model, list, layout and row height set above; it shows quotes the
    // provider already holds without waiting for a signal.
    rebuild();
}

QStringList StocksStripPopoverList::rowTickers() const
{
    QStringList tickers;
    for (const StockData& quote : m_model->items())
        tickers.append(quote.ticker);
    return tickers;
}

void StocksStripPopoverList::rebuild()
{
    const QList<StockData>& stocks = m_provider.stocks();
    // The rows follow by difference: a refresh repaints the quotes that moved.
    m_model->setItems(stocks);
    // As tall as the rows, up to 280; more rows scroll.
    const qsizetype count = stocks.size();
    // The last row's spacing is taken off, so the bottom margin is not widened by it. With rows of
    // 18, three need 24 + 84 - 10 = 98, while ten need 294 and are held to 280.
    const qint64 natural = 2 * kMargin + count * (m_rowHeight + kRowSpacing) - kRowSpacing;
    m_list->setFixedHeight(int(std::min<qint64>(kListHeight, natural)));
    m_list->setVisible(!stocks.isEmpty());
    const QString state = stocks.isEmpty() ? (m_provider.isLoading() ? QStringLiteral("Loading\u2026")
                                                                     : QStringLiteral("No symbols selected."))
                                           : QString();
    // Returns when the text is unchanged and a row exists exactly if there is text, so arriving
    // quotes do not recreate the loading indicator.
    if (state == m_stateText && (m_stateRow != nullptr) == !state.isEmpty())
        return;
    m_stateText = state;
    if (m_stateRow) {
        // Hidden at once because deleteLater() waits for the event loop; until then the old row
        // would take up room beside its replacement.
        m_stateRow->hide();
        m_stateRow->deleteLater();
        m_stateRow = nullptr;
    }
    if (state.isEmpty())
        return;
    QWidget* upper = m_upper->parentWidget();
    m_stateRow = new QWidget(upper);
    auto* rowLayout = new QHBoxLayout(m_stateRow);
    rowLayout->setContentsMargins(12, 12, 12, 12);
    rowLayout->setSpacing(8);
    if (m_provider.isLoading())
        rowLayout->addWidget(new LoadingIndicator(17, m_stateRow));
    rowLayout->addWidget(secondaryLabel(m_stateText, m_stateRow), 1);
    m_upper->addWidget(m_stateRow);
}

} // namespace tessarine::widgets::market

#include "moc_StocksStripPopoverList.cpp"
