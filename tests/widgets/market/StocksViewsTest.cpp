#include "MarketViewFixture.h"

#include "strip/StripNotifications.h"
#include "widgets/market/LoadingIndicator.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/StocksControls.h"
#include "widgets/market/StocksSettingsPage.h"
#include "widgets/market/StocksStripPopoverList.h"
#include "widgets/market/StocksTrendArrowView.h"
#include "widgets/market/StocksWidgetView.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QAbstractButton>
#include <QTimer>
#include <QWidgetAction>

namespace tessarine::widgets::market::testing {
namespace {

using tessarine::testing::waitUntil;

class StocksViewsTest : public MarketViewTest {};

QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

TEST_F(StocksViewsTest, StripPutsThePrimaryQuoteFirstWhileMenuAndPopoverKeepFetchedOrder)
{
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("BTC")});
    defaults->setString(stocks::kPrimaryTickerKey, QStringLiteral("MSFT"));
    StocksMenuBarView view(stocksServices(), /*preview=*/true);
    showOnStrip(&view);
    // With the defaults (change hidden) each label ends with its price.
    EXPECT_EQ(view.stripTexts(),
              (QStringList{QStringLiteral("▼ MSFT $418.20"), QStringLiteral("·"), QStringLiteral("▲ AAPL $231.47"),
                           QStringLiteral("·"), QStringLiteral("▼ BTC $97250")}));
    saveShot(&view, QStringLiteral("stocks-strip-preview"));

    std::unique_ptr<QMenu> menu(view.makeMenu());
    EXPECT_EQ(
        menuTexts(menu.get()),
        (QStringList{QStringLiteral("▲ AAPL $231.47 +1.03%"), QStringLiteral("▼ MSFT $418.20 -0.67%"),
                     QStringLiteral("▼ BTC $97250 -1.22%"), QStringLiteral("---"), QStringLiteral("Configure…")}));

    StocksStripPopoverList list(stocksProvider, monospacedFont(13), {});
    EXPECT_EQ(list.rowTickers(), (QStringList{QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("BTC")}));
    list.setPalette(palette);
    list.resize(StocksStripPopoverList::kWidth, StocksStripPopoverList::kHeight);
    saveShot(&list, QStringLiteral("stocks-popover"));

    // A primary ticker that has no quote leaves the fetched order.
    defaults->setString(stocks::kPrimaryTickerKey, QStringLiteral("TSLA"));
    EXPECT_EQ(view.stripTexts().first(), QStringLiteral("▲ AAPL $231.47"));
}

// A refresh that could not fetch a ticker leaves its last quote on the strip and in the menu, greyed and
// said to be not updated, beside the fresh ones.
TEST_F(StocksViewsTest, AQuoteTheLastRefreshCouldNotRenewStaysGreyed)
{
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("MSFT")});
    server.clearRoutes();
    server.route("GET", "/q/l/", [](const tessarine::testing::RecordedRequest& request) {
        if (!request.query().startsWith("s=aapl.us"))
            return ScriptedResponse::text("", 503);
        return ScriptedResponse::text(QByteArray(
            "Symbol,Date,Time,Open,High,Low,Close,Volume\nAAPL.US,2026-01-15,22:00:09,231.47,1,1,235.00,9\n"));
    });
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("MSFT")});
    StocksMenuBarView view(stocksServices(), /*preview=*/true);
    showOnStrip(&view);
    EXPECT_EQ(view.stripTexts(),
              (QStringList{QStringLiteral("▲ AAPL $235.00"), QStringLiteral("·"), QStringLiteral("▼ MSFT $418.20")}));
    saveShot(&view, QStringLiteral("stocks-strip-stale"));
    const StockData& msft = stocksProvider.stocks().at(1);
    ASSERT_TRUE(msft.stale);
    const StyledText staleLabel = stocksStripLabel(msft, false, false, true, true, 1.0);
    for (const StyledRun& run : staleLabel.runs()) {
        if (!run.text.trimmed().isEmpty()) {
            EXPECT_EQ(run.tone, Tone::greyed) << run.text.toStdString();
        }
    }
    EXPECT_EQ(stocksStripLabel(stocksProvider.stocks().at(0), false, false, true, true, 1.0).runs().first().tone,
              Tone::green);
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("quote:MSFT"))->toolTip().isEmpty());
    std::unique_ptr<QMenu> menu(view.makeMenu());
    EXPECT_EQ(menuTexts(menu.get()).value(1), QStringLiteral("▼ MSFT $418.20 -0.67% (not updated)"));
    EXPECT_FALSE(stocksProvider.error()) << "every ticker is on screen";
}

TEST_F(StocksViewsTest, DisplaySettingsShapeTheLabelAndItsColours)
{
    loadQuotes({QStringLiteral("NVDA")});
    const StockData flat = stocksProvider.stocks().first();
    const struct {
        bool hideDecimals, hideChange, arrows, colored;
        const char* text;
        Tone arrowTone;
    } cases[] = {
        {false, true, true, true, "— NVDA $134.90", Tone::secondary},
        {true, false, true, false, "— NVDA $135 +0.00%", Tone::label},
        {false, false, false, true, "NVDA $134.90 +0.00%", Tone::label},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const StyledText label = stocksStripLabel(flat, c.hideDecimals, c.hideChange, c.arrows, c.colored, 1.0);
        EXPECT_EQ(label.plainText(), QString::fromUtf8(c.text));
        if (c.arrows) {
            EXPECT_EQ(label.runs().first().tone, c.arrowTone);
        }
        if (!c.hideChange) {
            EXPECT_EQ(label.runs().last().tone, Tone::secondary) << "a flat change is secondary whatever the colouring";
        }
    }
    StockData up = flat;
    up.changePercentage = 2;
    EXPECT_EQ(stocksStripLabel(up, false, false, true, false, 1.0).runs().last().tone, Tone::green);
    EXPECT_EQ(stocksStripLabel(up, false, false, true, false, 1.0).runs().first().tone, Tone::label);
    EXPECT_EQ(stocksStripLabel(up, false, false, true, true, 1.5).runs().first().font.pixelSize(), 20);
    EXPECT_EQ(stocksStripLabelWithFont(up, false, false, true, true, systemFont(20)).runs().first().font.pixelSize(),
              13);

    StocksTrendArrowView coloured(-0.00005, true, false);
    EXPECT_EQ(coloured.glyph(), QStringLiteral("—"));
    EXPECT_EQ(coloured.tone(), Tone::secondary);
    StocksTrendArrowView plain(0.00005, false, true);
    EXPECT_EQ(plain.symbolName(), QStringLiteral("minus"));
    EXPECT_EQ(StocksTrendArrowView(-3, false, true).symbolName(), QStringLiteral("arrowtriangle.down.fill"));
}

// A ticker not fetched yet keeps its place on the strip: its name and an ellipsis while the refresh
// runs, a dash once it has failed. The spinner stands only for a list a source knows nothing of yet.
TEST_F(StocksViewsTest, ATickerNotFetchedYetShowsAsSuchWhileLoadingAndAfter)
{
    defaults->setStringArray(stocks::kTickersKey, {QStringLiteral("AAPL")});
    server.route("GET", "/q/l/", ScriptedResponse::text("", 500).after(std::chrono::milliseconds(200)));
    StocksMenuBarView view(stocksServices(), false);
    store.setTessarineMenuBarScale(1.5);
    showOnStrip(&view); // appearing forces a fetch
    EXPECT_TRUE(stocksProvider.isLoading());
    EXPECT_EQ(view.stripTexts(), QStringList{QStringLiteral("AAPL \u2026")});
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("quote:AAPL"))->toolTip(),
              QStringLiteral("AAPL: not loaded yet"));
    saveShot(&view, QStringLiteral("stocks-strip-loading"));
    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }));
    EXPECT_EQ(view.stripTexts(), QStringList{QStringLiteral("AAPL \u2014")});

    // A list of tickers no source knows leaves the dash alone.
    defaults->setStringArray(stocks::kTickersKey, {QStringLiteral("FOO")});
    stocksProvider.fetchQuotes(true);
    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }));
    EXPECT_EQ(view.stripTexts(), QStringList{QStringLiteral("\u2014")});
}

// Both quote sources drip their answers a byte at a time: the fetch ends within the request limits,
// the strip shows the ticker as not loaded instead of a spinner, and a tick after the interval fetches again and
// shows the quote once the service answers normally.
TEST_F(StocksViewsTest, ADrippingServiceEndsInTheEmptyStateAndALaterTickRecovers)
{
    const QByteArray csv =
        "Symbol,Date,Time,Open,High,Low,Close,Volume\nAAPL.US,2026-01-14,22:00:09,229.10,1,1,231.47,9\n";
    defaults->setStringArray(stocks::kTickersKey, {QStringLiteral("AAPL")});
    server.route("GET", "/q/l/", ScriptedResponse::text(csv).dripped(std::chrono::milliseconds(250)));
    server.route("GET", "/v8/finance/chart/AAPL",
                 ScriptedResponse::json(R"({"chart":{"result":[{"meta":{"regularMarketPrice":1}}]}})")
                     .dripped(std::chrono::milliseconds(250)));
    stocksProvider.setRequestTimeout(std::chrono::milliseconds(1000));
    StocksMenuBarView view(stocksServices(), false);
    showOnStrip(&view);
    EXPECT_EQ(view.stripTexts(), QStringList{QStringLiteral("AAPL \u2026")});

    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); })) << "still spinning";
    EXPECT_FALSE(view.showsLoadingIndicator());
    EXPECT_EQ(view.stripTexts(), QStringList{QStringLiteral("AAPL —")});
    EXPECT_EQ(stocksProvider.errorText(), QStringLiteral("Failed to load AAPL"));

    server.route("GET", "/q/l/", ScriptedResponse::text(csv));
    // The recovering answer is not raced against the short limit on a loaded machine.
    stocksProvider.setRequestTimeout(std::chrono::seconds(60));
    const int requests = server.requestCount();
    clock.advanceSeconds(60); // the default interval
    ASSERT_TRUE(view.refreshTimer());
    view.refreshTimer()->start(1);
    ASSERT_TRUE(
        waitUntil([this] { return !stocksProvider.stocks().isEmpty() && !stocksProvider.stocks().first().missing; }));
    EXPECT_EQ(view.stripTexts(), QStringList{QStringLiteral("▲ AAPL $231.47")});
    EXPECT_EQ(server.requestCount(), requests + 1);
    EXPECT_TRUE(stocksProvider.errorText().isEmpty());
}

// A quote service's absurd figures keep the label short: a dash, never "$nan" or 309 digits.
TEST_F(StocksViewsTest, AbsurdQuotesShowADashInAShortLabel)
{
    server.route("GET", "/q/l/", [](const tessarine::testing::RecordedRequest& request) {
        const QByteArray close = request.query().startsWith("s=aapl.us") ? "1e308" : "nan";
        return ScriptedResponse::text(
            "Symbol,Date,Time,Open,High,Low,Close,Volume\nX.US,2026-01-14,22:00:09,229.10,1,1," + close + ",9\n");
    });
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("MSFT")});
    StocksMenuBarView view(stocksServices(), false);
    showOnStrip(&view);
    EXPECT_EQ(view.stripTexts(),
              (QStringList{QStringLiteral("▲ AAPL —"), QStringLiteral("·"), QStringLiteral("— MSFT —")}));
    EXPECT_LT(view.sizeHint().width(), 300);
    saveShot(&view, QStringLiteral("stocks-strip-absurd-quotes"));
}

TEST_F(StocksViewsTest, CollapsedSymbolFollowsTheScaleExceptInThePreview)
{
    defaults->setBool(stocks::kStripCollapsedKey, true);
    store.setTessarineMenuBarScale(1.5);
    StocksMenuBarView strip(stocksServices(), false);
    StocksMenuBarView preview(stocksServices(), true);
    EXPECT_EQ(strip.collapsedSymbolSize(), 25.5);
    EXPECT_EQ(strip.collapsedPadding(), 9);
    EXPECT_EQ(preview.collapsedSymbolSize(), 17);
    EXPECT_EQ(preview.collapsedPadding(), 6);
    EXPECT_TRUE(strip.stripTexts().isEmpty());
    std::unique_ptr<QMenu> context(strip.makeContextMenu());
    ASSERT_TRUE(context);
    EXPECT_EQ(menuTexts(context.get()), QStringList{QStringLiteral("Settings…")});
    showOnStrip(&preview);
    saveShot(&preview, QStringLiteral("stocks-collapsed-preview"));
}

TEST_F(StocksViewsTest, CollapsedClickOpensOnePriceListWhichTheSettingClosesAndConfigureLeaves)
{
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("BTC")});
    defaults->setBool(stocks::kStripCollapsedKey, true);
    StocksMenuBarView view(stocksServices(), false);
    showOnStrip(&view);
    view.activate();
    ASSERT_TRUE(view.popover());
    QWidget* first = view.popover();
    view.activate(); // a second click while it shows does not make another
    EXPECT_EQ(view.popover(), first);
    ASSERT_TRUE(view.popoverList());
    EXPECT_EQ(view.popoverList()->rowTickers(), (QStringList{QStringLiteral("AAPL"), QStringLiteral("BTC")}));
    saveShot(view.popover(), QStringLiteral("stocks-popover-open"));

    defaults->setBool(stocks::kStripCollapsedKey, false);
    EXPECT_FALSE(view.showFullPopover());
    ASSERT_TRUE(waitUntil([&] { return view.popover() == nullptr; }));

    defaults->setBool(stocks::kStripCollapsedKey, true);
    view.activate();
    ASSERT_TRUE(view.popoverList());
    QStringList posted;
    auto token = center.addObserver(strip::tessarineOpenSettings, [&](const platform::Notification& n) {
        posted.append(n.userInfo.value(strip::kConfigureWidgetIdKey).toString());
    });
    view.popoverList()->configureButton()->click();
    EXPECT_EQ(posted, QStringList{QStringLiteral("stocks")});
    EXPECT_FALSE(view.showFullPopover());
}

TEST_F(StocksViewsTest, AnOutsideClickClosesThePriceList)
{
    loadQuotes({QStringLiteral("AAPL")});
    defaults->setBool(stocks::kStripCollapsedKey, true);
    StocksMenuBarView view(stocksServices(), false);
    showOnStrip(&view);
    view.activate();
    QWidget* popover = view.popover();
    ASSERT_TRUE(popover);
    const QPoint outside = popover->rect().bottomRight() + QPoint(40, 40);
    QMouseEvent press(QEvent::MouseButtonPress, outside, popover->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(popover, &press);
    ASSERT_TRUE(waitUntil([&] { return view.popover() == nullptr; }));
    EXPECT_FALSE(view.showFullPopover());
}

TEST_F(StocksViewsTest, RefreshTimerFollowsTheIntervalAndThePreviewNeverFetches)
{
    defaults->setInteger(stocks::kUpdateIntervalKey, 10); // minutes of an earlier version
    loadQuotes({QStringLiteral("AAPL")});
    const int requests = server.requestCount();

    StocksMenuBarView preview(stocksServices(), true);
    showOnStrip(&preview);
    EXPECT_FALSE(preview.refreshTimer());
    EXPECT_EQ(server.requestCount(), requests);

    StocksMenuBarView view(stocksServices(), false);
    showOnStrip(&view);
    ASSERT_TRUE(view.refreshTimer());
    EXPECT_EQ(view.refreshTimer()->interval(), 600 * 1000);
    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }));
    const int afterAppearing = server.requestCount();
    EXPECT_EQ(afterAppearing, requests + 1); // forced once on appearing

    defaults->setInteger(stocks::kUpdateIntervalKey, 5);
    EXPECT_EQ(view.refreshTimer()->interval(), 5 * 1000);
    EXPECT_FALSE(stocksProvider.isLoading()); // changing the interval fetches nothing
    defaults->setInteger(stocks::kUpdateIntervalKey, 7);
    EXPECT_EQ(view.refreshTimer()->interval(), 60 * 1000);

    view.hide();
    EXPECT_FALSE(view.refreshTimer());
}

TEST_F(StocksViewsTest, SettingsPageControlsWriteTheirKeys)
{
    defaults->setInteger(stocks::kUpdateIntervalKey, 10);
    loadQuotes({QStringLiteral("AAPL")});
    StocksSettingsPage page(stocksServices());
    StocksControls* controls = page.controls();
    EXPECT_EQ(controls->updateFrequencyPicker()->currentText(), QStringLiteral("10 minutes"));
    defaults->setInteger(stocks::kUpdateIntervalKey, 7);
    EXPECT_EQ(controls->updateFrequencyPicker()->currentText(), QStringLiteral("1 minute"));
    const int minute = controls->updateFrequencyPicker()->findText(QStringLiteral("1 minute"));
    emit controls->updateFrequencyPicker()->activated(minute);
    EXPECT_EQ(defaults->object(stocks::kUpdateIntervalKey), QVariant(qint64(60)));

    EXPECT_EQ(controls->primaryPickerLabel(), QStringLiteral("Strip shows"));
    EXPECT_EQ(controls->primaryPicker()->currentText(), QStringLiteral("AAPL (Apple)"));

    auto* decimals = page.findChild<QCheckBox*>(stocks::kHideDecimalsKey);
    ASSERT_TRUE(decimals);
    EXPECT_TRUE(decimals->isChecked());
    decimals->click();
    EXPECT_EQ(defaults->object(stocks::kHideDecimalsKey), QVariant(true));

    auto* arrows = page.findChild<QCheckBox*>(stocks::kShowTrendArrowsKey);
    auto* colored = page.findChild<QCheckBox*>(stocks::kTrendArrowsColoredKey);
    arrows->click();
    EXPECT_FALSE(colored->isEnabled());
    EXPECT_TRUE(colored->isChecked()) << "greyed out, not changed";

    auto* collapse = page.findChild<QCheckBox*>(stocks::kStripCollapsedKey);
    EXPECT_TRUE(controls->collapsedNote()->isHidden());
    collapse->click();
    EXPECT_FALSE(controls->collapsedNote()->isHidden());
    EXPECT_EQ(controls->attribution()->property("text").toString(), StocksControls::attributionText());
    page.resize(520, 1400);
    page.setPalette(QApplication::palette());
    saveShot(&page, QStringLiteral("stocks-settings-page"));
}

TEST_F(StocksViewsTest, PresetRowsToggleTickersAndMoveThePrimaryOn)
{
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("MSFT")});
    StocksSettingsPage page(stocksServices());
    StocksControls* controls = page.controls();
    EXPECT_EQ(controls->primaryPickerLabel(), QStringLiteral("First in strip"));
    EXPECT_EQ(controls->presetTrailing(QStringLiteral("AAPL")), QStringLiteral("$231.47|+1.03%"));
    EXPECT_EQ(controls->presetTrailing(QStringLiteral("TSLA")), QString());

    // Removing the primary ticker makes the first remaining one primary.
    static_cast<QAbstractButton*>(controls->presetRow(QStringLiteral("AAPL")))->click();
    EXPECT_EQ(loadSelectedTickers(*defaults), QStringList{QStringLiteral("MSFT")});
    EXPECT_EQ(loadPrimaryTicker(*defaults), QStringLiteral("MSFT"));
    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }));

    // Removing the last one makes AAPL primary although it is not selected.
    static_cast<QAbstractButton*>(controls->presetRow(QStringLiteral("MSFT")))->click();
    EXPECT_EQ(loadPrimaryTicker(*defaults), QStringLiteral("AAPL"));
    EXPECT_TRUE(loadSelectedTickers(*defaults).isEmpty());

    // A fetch that lacks the primary ticker resets it: the page to the first saved ticker.
    defaults->setString(stocks::kPrimaryTickerKey, QStringLiteral("TSLA"));
    loadQuotes({QStringLiteral("BTC"), QStringLiteral("MSFT")});
    EXPECT_EQ(loadPrimaryTicker(*defaults), QStringLiteral("BTC"));
}

TEST_F(StocksViewsTest, MainViewCardsAndQuoteAreaStates)
{
    defaults->setStringArray(stocks::kTickersKey, {QStringLiteral("FOO")});
    StocksWidgetView view(stocksServices());
    EXPECT_EQ(view.quoteAreaText(), QStringLiteral("Select stocks above and wait for prices to load."));
    EXPECT_EQ(view.controls()->primaryPickerLabel(), QStringLiteral("Strip shows"));

    defaults->setString(stocks::kPrimaryTickerKey, QStringLiteral("TSLA"));
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("BTC"), QStringLiteral("MSFT")});
    // The main view resets a missing primary to the first fetched quote.
    EXPECT_EQ(loadPrimaryTicker(*defaults), QStringLiteral("AAPL"));
    defaults->setString(stocks::kPrimaryTickerKey, QStringLiteral("MSFT"));
    EXPECT_EQ(view.cardTickers(), (QStringList{QStringLiteral("MSFT"), QStringLiteral("AAPL"), QStringLiteral("BTC")}));
    view.resize(560, 1500);
    saveShot(&view, QStringLiteral("stocks-main-view"));

    // A new primary reorders the cards, and a quote coming makes only its own card: the others are the
    // widgets they were, each in the grid cell its place names.
    // A card that went is hidden at once and freed on the next turn.
    const auto card = [&](const QString& ticker) -> QWidget* {
        for (QWidget* one : view.findChildren<QWidget*>(QStringLiteral("card:") + ticker)) {
            if (!one->isHidden())
                return one;
        }
        return nullptr;
    };
    const QHash<QString, QPointer<QWidget>> cards{{"MSFT", card("MSFT")}, {"AAPL", card("AAPL")}, {"BTC", card("BTC")}};
    for (const QPointer<QWidget>& one : cards)
        ASSERT_TRUE(one);
    defaults->setString(stocks::kPrimaryTickerKey, QStringLiteral("BTC"));
    loadQuotes({QStringLiteral("AAPL"), QStringLiteral("BTC"), QStringLiteral("MSFT"), QStringLiteral("TSLA")});
    ASSERT_EQ(view.cardTickers(), (QStringList{QStringLiteral("BTC"), QStringLiteral("AAPL"), QStringLiteral("MSFT"),
                                               QStringLiteral("TSLA")}));
    for (qsizetype i = 0; i < view.cardTickers().size(); ++i) {
        const QString ticker = view.cardTickers()[i];
        QWidget* shown = card(ticker);
        ASSERT_TRUE(shown) << ticker.toStdString();
        if (cards.contains(ticker)) {
            EXPECT_EQ(shown, cards.value(ticker)) << ticker.toStdString();
        }
        auto* grid = qobject_cast<QGridLayout*>(shown->parentWidget()->layout());
        ASSERT_TRUE(grid);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(shown), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, i / 2) << ticker.toStdString();
        EXPECT_EQ(column, i % 2) << ticker.toStdString();
    }
    EXPECT_EQ(card(QStringLiteral("BTC"))->parentWidget()->layout()->count(), 4)
        << "the grid holds the shown cards only";
    saveShot(&view, QStringLiteral("stocks-main-view-four"));

    defaults->setStringArray(stocks::kTickersKey, {});
    stocksProvider.fetchQuotes(true);
    EXPECT_TRUE(view.cardTickers().isEmpty());
    EXPECT_EQ(view.quoteAreaText(), QString()); // an empty list shows neither cards nor the hint
}

// A watch list of thousands of tickers (an edited preferences file, another machine's list): a refresh
// asks only for the tickers a source knows, every view shows those, and the list stays stored whole.
TEST_F(StocksViewsTest, AWatchListOfThousandsOfTickersShowsTheKnownOnesAndKeepsTheRest)
{
    QStringList known;
    for (const PresetItem& preset : allPresets())
        known.append(preset.ticker);
    const qsizetype shown = known.size();
    for (const int watched : {int(shown), int(shown) + 1, 3000}) {
        SCOPED_TRACE(watched);
        QStringList tickers = known;
        for (int i = int(tickers.size()); i < watched; ++i)
            tickers.append(QStringLiteral("X%1").arg(i, 4, 10, QLatin1Char('0')));
        server.clearRequests();
        loadQuotes(tickers);
        EXPECT_EQ(loadSelectedTickers(*defaults).size(), watched) << "the stored list stays whole";
        ASSERT_EQ(stocksProvider.stocks().size(), shown);
        // A ticker is asked of its source and, where that fails, of one fallback.
        EXPECT_LE(server.requestCount(), 2 * shown) << "only the tickers a source knows are asked for";

        StocksStripPopoverList list(stocksProvider, monospacedFont(13), {});
        EXPECT_EQ(list.rowTickers().size(), shown);
        StocksWidgetView view(stocksServices());
        EXPECT_EQ(view.cardTickers().size(), std::min(shown, StocksProvider::kMaxListedQuotes));
        StocksMenuBarView item(stocksServices(), /*preview=*/true);
        std::unique_ptr<QMenu> menu(item.makeMenu());
        EXPECT_LE(menu->actions().size(), StocksProvider::kMaxListedQuotes + 3);
        StocksSettingsPage page(stocksServices());
        qsizetype presetRows = 0;
        for (const QWidget* row : page.findChildren<QWidget*>())
            presetRows += row->objectName().startsWith(QStringLiteral("preset:")) ? 1 : 0;
        EXPECT_EQ(presetRows, shown) << "one row per preset, however long the list";
    }
}

TEST_F(StocksViewsTest, ErrorTextShowsUnderTheAttribution)
{
    loadQuotes({QStringLiteral("FOO")});
    StocksSettingsPage page(stocksServices());
    EXPECT_EQ(page.controls()->errorText(), QStringLiteral("Error: Could not load prices"));
}

TEST_F(StocksViewsTest, LoadingIndicatorSpinsOnceShown)
{
    LoadingIndicator indicator(12);
    EXPECT_EQ(indicator.sizeHint(), QSize(12, 12));
    EXPECT_FALSE(indicator.isAnimating());
    indicator.show();
    EXPECT_TRUE(indicator.isAnimating());
    ASSERT_TRUE(waitUntil([&] { return indicator.rotation() > 0; }));
}

// A first start with a slow service: twelve tickers that answer after a while each, fewer of them in
// the refresh's deadline than asked. Every ticker shows on the strip and in the menu from the start,
// those without a quote as such, and the next refresh asks first for those the last could not fetch.
TEST_F(StocksViewsTest, ASlowServiceLeavesNoTickerOutAndTheNextRefreshAsksForTheMissingFirst)
{
    const QStringList twelve = {"AAPL", "MSFT", "GOOGL", "AMZN", "NVDA", "META",
                                "TSLA", "JPM",  "V",     "JNJ",  "SPY",  "QQQ"};
    server.clearRoutes();
    server.route("GET", "/q/l/", [](const tessarine::testing::RecordedRequest& request) {
        const QByteArray symbol = request.query().mid(2, request.query().indexOf('&') - 2);
        return ScriptedResponse::text("Symbol,Date,Time,Open,High,Low,Close,Volume\n" + symbol.toUpper()
                                      + ",2026-01-14,22:00:09,10,1,1,11,9\n")
            .after(std::chrono::milliseconds(600));
    });
    // Three at a time, 0.6 s an answer: at most nine fit in 2 s.
    stocksProvider.setRefreshDeadline(std::chrono::seconds(2));
    defaults->setStringArray(stocks::kTickersKey, twelve);
    StocksMenuBarView view(stocksServices(), false);
    showOnStrip(&view); // appearing forces the first refresh

    ASSERT_TRUE(stocksProvider.isLoading());
    QStringList pending;
    for (const QString& ticker : twelve)
        pending.append(ticker + QStringLiteral(" \u2026"));
    EXPECT_EQ(view.stripTexts().filter(QStringLiteral("\u2026")), pending) << "not yet fetched, and said so";

    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }, 30000));
    QStringList shown, missing;
    for (const StockData& quote : stocksProvider.stocks()) {
        shown.append(quote.ticker);
        if (quote.missing)
            missing.append(quote.ticker);
    }
    EXPECT_EQ(shown, twelve) << "every ticker, in the saved order";
    ASSERT_GE(missing.size(), 3);
    const QStringList texts = view.stripTexts();
    std::unique_ptr<QMenu> menu(view.makeMenu());
    const QStringList items = menuTexts(menu.get());
    for (const QString& ticker : missing) {
        EXPECT_TRUE(texts.contains(ticker + QStringLiteral(" \u2014"))) << ticker.toStdString();
        EXPECT_TRUE(items.contains(ticker + QStringLiteral(" \u2014 (could not be loaded)"))) << ticker.toStdString();
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("quote:") + ticker)->toolTip(),
                  ticker + QStringLiteral(": could not be loaded"));
    }
    saveShot(&view, QStringLiteral("stocks-strip-some-not-fetched"));

    // The next refresh begins with what this one could not fetch.
    // Only the quote service's requests count: a fallback to the chart service that the last refresh
    // started before it gave up may still reach the server on a loaded machine.
    const auto quoteRequests = [this] {
        QList<tessarine::testing::RecordedRequest> quotes;
        for (const auto& request : server.requests()) {
            if (request.path() == "/q/l/")
                quotes.append(request);
        }
        return quotes;
    };
    server.clearRequests();
    stocksProvider.fetchQuotes(true);
    ASSERT_TRUE(waitUntil([&] { return quoteRequests().size() >= 3; }, 30000));
    QStringList firstAsked;
    for (const auto& request : quoteRequests().mid(0, 3))
        firstAsked.append(QString::fromLatin1(request.query().mid(2, request.query().indexOf('&') - 5)).toUpper());
    // Sent in that order, though they may reach the server in another.
    firstAsked.sort();
    QStringList firstMissing = missing.mid(0, 3);
    firstMissing.sort();
    EXPECT_EQ(firstAsked, firstMissing);
    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }, 30000));
}

// "Update frequency: 1 minute" holds with a slow service: the period is measured from when the last
// refresh began, not from when it ended.
TEST_F(StocksViewsTest, TheRefreshPeriodRunsFromTheStartOfTheLastRefresh)
{
    server.clearRoutes();
    server.route("GET", "/q/l/",
                 ScriptedResponse::text(QByteArray("Symbol,Date,Time,Open,High,Low,Close,Volume\n"
                                                   "AAPL.US,2026-01-14,22:00:09,229.10,1,1,231.47,9\n"))
                     .after(std::chrono::milliseconds(300)));
    defaults->setStringArray(stocks::kTickersKey, {QStringLiteral("AAPL")});
    StocksMenuBarView view(stocksServices(), false);
    showOnStrip(&view);
    ASSERT_TRUE(stocksProvider.isLoading());
    ASSERT_TRUE(view.refreshTimer());
    EXPECT_EQ(view.refreshTimer()->timerType(), Qt::PreciseTimer) << "a coarse timer can fire early and skip";
    // The refresh takes 30 s of the clock's time.
    clock.advanceSeconds(30);
    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }));
    const int requests = server.requestCount();

    // A minute after it began, the timer's tick refreshes.
    clock.advanceSeconds(30);
    view.refreshTimer()->start(1);
    ASSERT_TRUE(waitUntil([this] { return stocksProvider.isLoading(); }, tessarine::testing::kEventBoundMs))
        << "the tick was skipped";
    ASSERT_TRUE(waitUntil([this] { return !stocksProvider.isLoading(); }));
    EXPECT_EQ(server.requestCount(), requests + 1);
    // The period starts again with that refresh.
    EXPECT_EQ(view.refreshTimer()->interval(), 60 * 1000);
    EXPECT_GT(view.refreshTimer()->remainingTime(), 50 * 1000);
}

} // namespace
} // namespace tessarine::widgets::market::testing
