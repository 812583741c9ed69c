/*
 * Shows the quotes in the strip, either as one chart symbol when collapsed or as a label per
 * quote, and opens a popover or a menu on click. Provider signals, display preferences and scale
 * changes all end in rebuild, which discards the pieces and makes new ones from the current state.
 * Outside preview mode a timer asks the provider for quotes while the view is shown; it starts on
 * show and is dropped on hide. A preview draws the same pieces at a fixed scale but neither
 * fetches nor reacts to clicks.
 */
#include "widgets/market/StocksMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/TextRowList.h"
#include "widgets/market/LoadingIndicator.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/StocksProvider.h"
#include "widgets/market/StocksStripPopoverList.h"
#include "widgets/market/StyledTextView.h"
#include "widgets/market/SymbolView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

namespace {

const QString kChartSymbol = QStringLiteral("chart.line.uptrend.xyaxis");

} // namespace

StocksMenuBarView::StocksMenuBarView(StocksViewServices services, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_services(services), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("stocksMenuBarView"));
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setAlignment(Qt::AlignVCenter);
    strip::PopoverAnchor::Options options;
    options.contentSize = QSize(StocksStripPopoverList::kWidth, StocksStripPopoverList::kHeight);
    options.refreshInPlace = false;
    m_anchor = new strip::PopoverAnchor(this, options);
    // Remembered so that onPreferenceChanged can tell a real change from a write that leaves the
    // effective value as it was.
    m_wasCollapsed = isCollapsed();
    m_interval = effectiveIntervalSeconds();

    connect(&m_services.provider, &StocksProvider::stocksChanged, this, &StocksMenuBarView::rebuild);
    connect(&m_services.provider, &StocksProvider::isLoadingChanged, this, &StocksMenuBarView::rebuild);
    // The period runs from each refresh's start, whoever began it, so a slow service or a refresh asked
    // for in between never stretches it.
    connect(&m_services.provider, &StocksProvider::isLoadingChanged, this, [this] {
        // Starting a running timer begins its period again. With a 60 second interval and a
        // refresh begun at second 20, the next tick comes at second 80. The null check covers
        // previews and hidden views, which have no timer.
        if (m_refreshTimer && m_services.provider.isLoading())
            m_refreshTimer->start(static_cast<int>(m_interval * 1000));
    });
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, &StocksMenuBarView::onPreferenceChanged);
    // A preview always draws at scale 1.0, so a scale change would give it nothing to redraw.
    if (!m_preview)
        connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
                &StocksMenuBarView::rebuild);
    rebuild();
}

StocksMenuBarView::~StocksMenuBarView()
{
    // The popover's list holds a callback into this view, so it must not outlive it. The same goes
    // for the menu's actions; deleting a null menu does nothing.
    if (QWidget* open = popover())
        delete open;
    delete m_openMenu;
}

double StocksMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_services.store.tessarineMenuBarScale();
}

bool StocksMenuBarView::isCollapsed() const
{
    return displayFlag(stocks::kStripCollapsedKey, stocks::kDefaultStripCollapsed);
}

qint64 StocksMenuBarView::effectiveIntervalSeconds() const
{
    return effectiveUpdateIntervalSeconds(m_services.defaults.object(stocks::kUpdateIntervalKey));
}

bool StocksMenuBarView::displayFlag(const QString& key, bool fallback) const
{
    return loadDisplayFlag(m_services.defaults, key, fallback);
}

double StocksMenuBarView::collapsedSymbolSize() const
{
    return 17 * scale();
}

double StocksMenuBarView::collapsedPadding() const
{
    return 6 * scale();
}

QWidget* StocksMenuBarView::popover() const
{
    return m_anchor->popover();
}

// Null both when no popover is open and when its content is of another type.
StocksStripPopoverList* StocksMenuBarView::popoverList() const
{
    return m_anchor->popover() ? qobject_cast<StocksStripPopoverList*>(m_anchor->popover()->content()) : nullptr;
}

// Returns the text pieces in display order, separators included: two quotes give three entries
// with the dot in the middle. The chart symbol and the spinner have no text and are left out.
QStringList StocksMenuBarView::stripTexts() const
{
    QStringList texts;
    for (QWidget* piece : m_pieces) {
        if (auto* text = qobject_cast<StyledTextView*>(piece))
            texts.append(text->text());
    }
    return texts;
}

bool StocksMenuBarView::showsLoadingIndicator() const
{
    for (QWidget* piece : m_pieces) {
        if (qobject_cast<LoadingIndicator*>(piece))
            return true;
    }
    return false;
}

// Replaces all pieces instead of updating them, so no state carries over between the collapsed and
// the expanded form. Pointers to old pieces are invalid after this call.
void StocksMenuBarView::rebuild()
{
    // Deleting a child widget also removes its item from the layout, so m_row is empty before the
    // new pieces go in.
    for (QWidget* piece : std::as_const(m_pieces))
        delete piece;
    m_pieces.clear();
    const double s = scale();
    if (isCollapsed()) {
        const int padding = static_cast<int>(std::lround(collapsedPadding()));
        m_row->setContentsMargins(padding, 0, padding, 0);
        m_row->setSpacing(0);
        auto* symbol = new SymbolView(kChartSymbol, collapsedSymbolSize(), Tone::label, this);
        symbol->setObjectName(QStringLiteral("collapsedSymbol"));
        m_pieces.append(symbol);
    } else {
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(static_cast<int>(std::lround(10 * s)));
        const QList<StockData> quotes =
            orderedWithPrimaryFirst(m_services.provider.stocks(), loadPrimaryTicker(m_services.defaults));
        const bool hideDecimals = displayFlag(stocks::kHideDecimalsKey, stocks::kDefaultHideDecimals);
        const bool hideChange = displayFlag(stocks::kHideChangeKey, stocks::kDefaultHideChange);
        const bool showArrows = displayFlag(stocks::kShowTrendArrowsKey, stocks::kDefaultShowTrendArrows);
        const bool colored = displayFlag(stocks::kTrendArrowsColoredKey, stocks::kDefaultTrendArrowsColored);
        for (qsizetype i = 0; i < quotes.size(); ++i) {
            // A dot goes before each quote but the first, so three quotes make five pieces.
            if (i > 0) {
                auto* dot = new StyledTextView(this);
                StyledText text;
                text.append(QString(QChar(0x00B7)), systemFont(13 * s), Tone::secondary);
                dot->setStyledText(text);
                m_pieces.append(dot);
            }
            auto* label = new StyledTextView(this);
            label->setObjectName(QStringLiteral("quote:") + quotes[i].ticker);
            const bool loading = m_services.provider.isLoading();
            if (quotes[i].missing) {
                // A ticker not fetched yet keeps its place and says so, rather than being left out.
                label->setStyledText(stocksMissingLabel(quotes[i], loading, systemFont(13 * s)));
                label->setToolTip(platform::plainToolTip(stocksMissingText(quotes[i], loading)));
            } else {
                // A stale quote is formatted by the same call as a fresh one; the tooltip is where
                // this method explains that the figures were not updated.
                label->setStyledText(stocksStripLabel(quotes[i], hideDecimals, hideChange, showArrows, colored, s));
                label->setToolTip(platform::plainToolTip(
                    quotes[i].stale ? quotes[i].ticker
                                          + QStringLiteral(": not updated, the last refresh could "
                                                           "not fetch it")
                                    : QString()));
            }
            m_pieces.append(label);
        }
        // An empty strip would leave nothing to see or click, so a spinner stands in during a
        // fetch and a dash otherwise.
        if (quotes.isEmpty()) {
            if (m_services.provider.isLoading()) {
                m_pieces.append(new LoadingIndicator(15 * s, this));
            } else {
                auto* dash = new StyledTextView(this);
                StyledText text;
                text.append(QString(QChar(0x2014)), systemFont(13 * s), Tone::label);
                dash->setStyledText(text);
                m_pieces.append(dash);
            }
        }
    }
    // Layouts ignore hidden widgets, and a new child of a visible parent starts hidden. Showing
    // each piece now lets adjustSize below count it.
    for (QWidget* piece : std::as_const(m_pieces)) {
        m_row->addWidget(piece, 0, Qt::AlignVCenter);
        piece->show();
    }
    // At positive scales the 18 outweighs the symbol's 17, so both forms share one minimum height:
    // 18 at scale 1, and 22.5 rounded up to 23 at scale 1.25.
    setMinimumHeight(static_cast<int>(std::ceil(std::max(collapsedSymbolSize(), 18 * s))));
    // Tells a surrounding layout that the size hint changed, then resizes the view itself for the
    // case where no layout does.
    updateGeometry();
    adjustSize();
}

// Sorts the keys by effect: the interval touches only the timer, collapsing also closes the
// popover, and the remaining display keys just redraw. Other keys are ignored.
void StocksMenuBarView::onPreferenceChanged(const QString& key)
{
    if (key == stocks::kUpdateIntervalKey) {
        const qint64 interval = effectiveIntervalSeconds();
        if (interval != m_interval) {
            m_interval = interval;
            if (!m_preview && m_refreshTimer)
                restartRefreshTimer();
        }
        // The interval is not drawn anywhere in the strip, so no rebuild is needed.
        return;
    }
    if (key == stocks::kStripCollapsedKey) {
        const bool collapsed = isCollapsed();
        if (collapsed != m_wasCollapsed) {
            m_wasCollapsed = collapsed;
            // activate opens the popover only in the collapsed form, so one still open is closed
            // when the form changes.
            if (!m_preview)
                setShowFullPopover(false);
        }
        rebuild();
        return;
    }
    if (key == stocks::kPrimaryTickerKey || key == stocks::kHideDecimalsKey || key == stocks::kHideChangeKey
        || key == stocks::kShowTrendArrowsKey || key == stocks::kTrendArrowsColoredKey)
        rebuild();
}

void StocksMenuBarView::startRefreshTimer()
{
    // Fetches at once, since the timer's first tick comes only after a full interval: with 300
    // seconds the strip would otherwise wait five minutes for its first quotes.
    m_services.provider.fetchQuotes(true);
    restartRefreshTimer();
}

void StocksMenuBarView::restartRefreshTimer()
{
    // Drops the old timer first, so two can never tick side by side. The new one runs a full
    // period from now with the current m_interval.
    stopRefreshTimer();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("stocksRefreshTimer"));
    // A coarse timer may fire a few seconds early, before the period has passed, and skip a refresh.
    m_refreshTimer->setTimerType(Qt::PreciseTimer);
    m_refreshTimer->setInterval(static_cast<int>(m_interval * 1000));
    // The provider is the context of the queued call, and the inner callback captures only the
    // provider. A fetch already queued therefore still works if this view is deleted, and is
    // discarded if the provider is.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // The tick hands the fetch to the next turn of the event loop, as a task would.
        QMetaObject::invokeMethod(
            &m_services.provider, [provider = &m_services.provider] { provider->fetchQuotes(false); },
            Qt::QueuedConnection);
    });
    m_refreshTimer->start();
}

void StocksMenuBarView::stopRefreshTimer()
{
    delete m_refreshTimer;
    // Null means "not running" to showEvent, to the loading handler and to onPreferenceChanged, so
    // the pointer has to be reset along with the delete.
    m_refreshTimer = nullptr;
}

void StocksMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer check keeps a second show event from fetching again. After a hide the timer is
    // gone, so the next show starts with a fresh fetch.
    if (!m_preview && !m_refreshTimer)
        startRefreshTimer();
}

void StocksMenuBarView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_preview)
        stopRefreshTimer();
}

void StocksMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void StocksMenuBarView::setShowFullPopover(bool show)
{
    // Asking for the state already recorded does nothing, so a repeated click on the symbol does
    // not reach the anchor again.
    if (m_showFullPopover == show)
        return;
    m_showFullPopover = show;
    updatePopover();
}

void StocksMenuBarView::updatePopover()
{
    // The popover opens in the look its item is drawn in, light or dark.
    m_anchor->setForceDark(isDark(palette()));
    // The first callback clears the flag directly instead of through setShowFullPopover, which
    // would call back into this method. If the flag stayed true, the check in that setter would
    // swallow the next request to open.
    m_anchor->updatePopover(
        m_showFullPopover, [this] { m_showFullPopover = false; },
        [this] {
            return new StocksStripPopoverList(m_services.provider, monospacedFont(13), [this] { configure(); });
        });
}

void StocksMenuBarView::configure()
{
    // The popover and the menu are closed before the settings open. Both lead here through their
    // own entries, and either may be absent.
    setShowFullPopover(false);
    if (m_openMenu)
        m_openMenu->close();
    openStocksSettings(m_services.notifications);
}

// Builds a snapshot of the quotes; an open menu is not updated when new ones arrive. activate
// makes a new menu for each opening.
QMenu* StocksMenuBarView::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("stocksMenu"));
    const QFont font = textStyleFont(TextStyle::body);
    for (const StockData& quote : m_services.provider.stocks().mid(0, StocksProvider::kMaxListedQuotes)) {
        auto* action = new QWidgetAction(menu);
        auto* row = new StyledTextView;
        row->setObjectName(QStringLiteral("menuQuote:") + quote.ticker);
        row->setContentsMargins(0, 0, 0, 0);
        const bool loading = m_services.provider.isLoading();
        // The display preferences are deliberately not read here: the fixed flags give full
        // detail, with decimals, change and coloured arrows, whatever the strip itself shows.
        StyledText text = quote.missing ? stocksMissingLabel(quote, loading, font)
                                        : stocksStripLabelWithFont(quote, false, false, true, true, font);
        if (quote.missing)
            text.append(loading ? QStringLiteral(" (not loaded yet)") : QStringLiteral(" (could not be loaded)"), font,
                        Tone::greyed);
        else if (quote.stale)
            text.append(QStringLiteral(" (not updated)"), font, Tone::greyed);
        row->setStyledText(text);
        // The row sits in the menu's own margins, like a text item.
        auto* holder = new QWidget;
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(12, 4, 12, 4);
        holderLayout->addWidget(row);
        // The action takes ownership of the holder, and the holder's layout has made the row its
        // child, which is why both are created without a parent.
        action->setDefaultWidget(holder);
        action->setText(row->text());
        menu->addAction(action);
    }
    // The difference is signed, so a short list gives zero or less and adds no line. Three quotes
    // over the limit give a disabled line for 3 hidden rows.
    if (const qsizetype hidden = m_services.provider.stocks().size() - StocksProvider::kMaxListedQuotes; hidden > 0) {
        QAction* more = menu->addAction(platform::plainMenuText(strip::moreRowsText(hidden)));
        more->setObjectName(QStringLiteral("moreQuotes"));
        more->setEnabled(false);
    }
    menu->addSeparator();
    QAction* configureAction = menu->addAction(QStringLiteral("Configure\u2026"));
    configureAction->setObjectName(QStringLiteral("configureAction"));
    connect(configureAction, &QAction::triggered, this, [this] { configure(); });
    return menu;
}

QMenu* StocksMenuBarView::makeContextMenu(QWidget* parent)
{
    // Null tells mousePressEvent to pass the right click on. The expanded form needs no context
    // menu, as its left-click menu already has a configure entry.
    if (!isCollapsed())
        return nullptr;
    auto* menu = new QMenu(parent);
    QAction* settingsAction = menu->addAction(QStringLiteral("Settings\u2026"));
    settingsAction->setObjectName(QStringLiteral("settingsAction"));
    connect(settingsAction, &QAction::triggered, this, [this] { configure(); });
    return menu;
}

void StocksMenuBarView::activate()
{
    if (m_preview)
        return;
    if (isCollapsed()) {
        setShowFullPopover(true);
        return;
    }
    if (m_openMenu)
        return;
    QMenu* menu = makeMenu(this);
    // Closing the menu also deletes it, so menus do not pile up as children of this view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu = menu;
    const QRect item = strip::globalRectOf(this);
    // QRect's bottom is its last row of pixels: for a view at y 0 and height 22 that is 21, so the
    // menu opens at 23.
    menu->popup(item.bottomLeft() + QPoint(0, 2));
}

void StocksMenuBarView::mousePressEvent(QMouseEvent* event)
{
    if (m_preview) {
        // The base class ignores the press, so in a preview it travels on to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        activate();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (QMenu* menu = makeContextMenu(this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(event->globalPosition().toPoint());
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

} // namespace tessarine::widgets::market

#include "moc_StocksMenuBarView.cpp"
