#include "widgets/market/StocksStripPopoverList.h"

#include "widgets/market/FlatTextButton.h"
#include "widgets/market/LoadingIndicator.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/StyledTextView.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::market {

namespace {

constexpr int kListHeight = 280;

// One row of the price list: arrow and ticker, price, change, in three columns of equal width.
class PriceRow : public QWidget {
public:
    PriceRow(const StockData& quote, QFont rowFont, QWidget* parent)
        : QWidget(parent), m_quote(quote), m_rowFont(std::move(rowFont))
    {
        setObjectName(QStringLiteral("priceRow:") + quote.ticker);
        setMinimumHeight(static_cast<int>(std::ceil(QFontMetricsF(m_rowFont).height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double column = (width() - 12.0) / 3.0;
        const QRectF leading(0, 0, column, height());
        const QRectF centre(column + 6, 0, column, height());
        const QRectF trailing(2 * column + 12, 0, column, height());
        // A quote the last refresh could not renew is greyed.
        const Tone tone = m_quote.stale || m_quote.missing ? Tone::greyed : trendColor(true, m_quote.changePercentage);

        const QFont glyphFont = systemFont(13, QFont::Black);
        painter.setFont(glyphFont);
        painter.setPen(toneColor(tone, palette()));
        const QString glyph = m_quote.missing ? QString() : trendGlyph(m_quote.changePercentage);
        painter.drawText(leading, Qt::AlignLeft | Qt::AlignVCenter, glyph);
        const double glyphWidth = QFontMetricsF(glyphFont).horizontalAdvance(glyph) + 4;
        const QFont tickerFont = textStyleFont(TextStyle::subheadline);
        painter.setFont(tickerFont);
        painter.setPen(toneColor(m_quote.stale || m_quote.missing ? Tone::greyed : Tone::label, palette()));
        const QRectF tickerRect = leading.adjusted(glyphWidth, 0, 0, 0);
        painter.drawText(tickerRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(tickerFont).elidedText(m_quote.ticker, Qt::ElideRight, tickerRect.width()));

        painter.setFont(m_rowFont);
        if (m_quote.missing) {
            // Not fetched yet: a dash where the price would be, and no change.
            painter.setPen(toneColor(Tone::greyed, palette()));
            painter.drawText(centre, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("\u2014"));
            return;
        }
        painter.drawText(centre, Qt::AlignHCenter | Qt::AlignVCenter, formatPrice(false, m_quote.price));
        painter.setPen(toneColor(tone, palette()));
        painter.drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, formatChangePercent(m_quote.changePercentage));
    }

private:
    StockData m_quote;
    QFont m_rowFont;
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
    auto* upper = new QWidget(this);
    m_upper = new QVBoxLayout(upper);
    m_upper->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(upper);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,0.35); border: none;"));
    layout->addWidget(divider);
    m_configure = new FlatTextButton(QStringLiteral("Configure\u2026"), this);
    m_configure->setObjectName(QStringLiteral("configureButton"));
    connect(m_configure, &QAbstractButton::clicked, this, [onConfigure = std::move(onConfigure)] {
        if (onConfigure)
            onConfigure();
    });
    layout->addWidget(m_configure);
    layout->addStretch(1);
    connect(&m_provider, &StocksProvider::stocksChanged, this, &StocksStripPopoverList::rebuild);
    connect(&m_provider, &StocksProvider::isLoadingChanged, this, &StocksStripPopoverList::rebuild);
    rebuild();
}

QStringList StocksStripPopoverList::rowTickers() const
{
    return m_rowTickers;
}

void StocksStripPopoverList::rebuild()
{
    while (QLayoutItem* item = m_upper->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rowTickers.clear();
    m_stateText.clear();
    QWidget* upper = m_upper->parentWidget();
    const QList<StockData>& stocks = m_provider.stocks();
    if (!stocks.isEmpty()) {
        auto* rows = new QWidget;
        rows->setAutoFillBackground(false);
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(12, 12, 12, 12);
        rowsLayout->setSpacing(10);
        for (const StockData& quote : stocks) {
            rowsLayout->addWidget(new PriceRow(quote, m_rowFont, rows));
            m_rowTickers.append(quote.ticker);
        }
        if (rows->sizeHint().height() <= kListHeight) {
            rows->setParent(upper);
            m_upper->addWidget(rows);
            return;
        }
        // More rows than fit: they scroll, at most 280 high.
        auto* scroll = new QScrollArea(upper);
        scroll->setObjectName(QStringLiteral("priceList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(rows);
        scroll->setFixedHeight(kListHeight);
        m_upper->addWidget(scroll);
        return;
    }
    auto* row = new QWidget(upper);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 12, 12, 12);
    rowLayout->setSpacing(8);
    if (m_provider.isLoading()) {
        rowLayout->addWidget(new LoadingIndicator(17, row));
        m_stateText = QStringLiteral("Loading\u2026");
    } else {
        m_stateText = QStringLiteral("No symbols selected.");
    }
    rowLayout->addWidget(secondaryLabel(m_stateText, row), 1);
    m_upper->addWidget(row);
}

} // namespace tessarine::widgets::market

#include "moc_StocksStripPopoverList.cpp"
