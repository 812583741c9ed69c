/*
 * Drives the search field, the strip popover and the settings page with simulated keys and clicks,
 * and checks what they show, open and record. The views get their history, settings store and
 * launcher through a bundle of services, so the effect of a submit can be read from the launcher's
 * list and from the history. Histories are listed newest first, and the tests move a clock forward
 * between visits to space them out. Changes made directly to a history must also show up in a
 * field or page that is already open.
 */
#include "widgets/desk/WebSearchFieldWithSuggestions.h"
#include "widgets/desk/SearchSettingsPage.h"
#include "widgets/desk/SearchMenuBarView.h"
#include "widgets/desk/SearchWidgetView.h"
#include "widgets/desk/SearchWidgetViews.h"
#include "strip/SymbolButton.h"

#include "DeskViewsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::desk;

namespace {

// Stands in for a real browser: it starts nothing and keeps the address and the browser choice of
// each call, in call order.
class RecordingLauncher : public BrowserLauncher {
public:
    void openInBrowser(const QString& url, WebSearchBrowser browser) override { opened.append({url, browser}); }
    QList<std::pair<QString, WebSearchBrowser>> opened;
};

class SearchViewsTest : public tessarine::testing::DeskViewsFixture {
protected:
    // Fixes the start of the search addresses, so the tests can compare whole strings whatever the
    // machine's own environment says.
    tessarine::testing::EnvGuard base{"TESSARINE_SEARCH_URL", "https://search.example"};
    WebSearchHistoryManager web{*defaults, clock};
    MapsHistoryManager maps{*defaults, clock};
    RecordingLauncher launcher;
    // Both bundles use the same launcher and store, so web and maps openings land in one list,
    // while the two histories stay apart.
    SearchViewServices webServices{web, store, launcher};
    SearchViewServices mapsServices{maps, store, launcher};

    // The last text given becomes the newest and therefore the first row: "go one", "go two", "go
    // three" are shown as three, two, one. The minute between visits gives them different times.
    void recordWeb(const QStringList& oldestFirst)
    {
        for (const QString& text : oldestFirst) {
            clock.advanceSeconds(60);
            web.addWebSearchHistoryEntry(text);
        }
    }

    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
};

TEST_F(SearchViewsTest, KeysMoveTheSelectionAroundTheSuggestions)
{
    recordWeb({QStringLiteral("go one"), QStringLiteral("go two"), QStringLiteral("go three")});
    WebSearchFieldWithSuggestions field(web);
    field.show();
    QLineEdit* edit = field.lineEdit();
    edit->setText(QStringLiteral("go"));
    ASSERT_EQ(field.rows().size(), 3);

    // The steps build on each other, and expected is the selected row after the key, with nullopt
    // for none. Down and Tab move forward, Up and Shift+Tab back, and both wrap: Up from row 0
    // gives 2, Down from 2 gives 0. With nothing selected, Down starts at the first row and Up at
    // the last, as after Escape.
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<int> expected;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 0}, {Qt::Key_Up, Qt::NoModifier, 2},
        {Qt::Key_Down, Qt::NoModifier, 0}, {Qt::Key_Backtab, Qt::ShiftModifier, 2},
        {Qt::Key_Tab, Qt::NoModifier, 0},  {Qt::Key_Escape, Qt::NoModifier, std::nullopt},
        {Qt::Key_Up, Qt::NoModifier, 2},   {Qt::Key_Down, Qt::NoModifier, 0},
        {Qt::Key_Down, Qt::NoModifier, 1},
    };
    for (const Step& step : steps) {
        press(edit, step.key, step.modifiers);
        EXPECT_EQ(field.selectedSuggestionIndex(), step.expected) << "key " << step.key;
    }
    // The row widget has to agree with the index the field reports.
    EXPECT_TRUE(field.rows().at(1)->isSelected());

    // Typing clears the selection even when the row still matches.
    QTest::keyClicks(edit, QStringLiteral(" "));
    EXPECT_EQ(field.selectedSuggestionIndex(), std::nullopt);
}

TEST_F(SearchViewsTest, NarrowingAndWideningKeepTheRowsOfTheVisitsThatStay)
{
    recordWeb({QStringLiteral("go one"), QStringLiteral("go two"), QStringLiteral("go three")});
    WebSearchFieldWithSuggestions field(web);
    field.show();
    const auto rowsByText = [&] {
        // QPointer becomes null when its widget is deleted, so a new row that happens to get the
        // address of an old one is not taken for the same widget.
        QHash<QString, QPointer<QWidget>> rows;
        for (SearchSuggestionRow* row : field.rows())
            rows.insert(row->entry().text, row);
        return rows;
    };
    field.setQuery(QStringLiteral("go"));
    const QHash<QString, QPointer<QWidget>> all = rowsByText();
    ASSERT_EQ(all.size(), 3);
    // A visit going and coming back leaves the rows of the others the widgets they were.
    field.setQuery(QStringLiteral("go t"));
    const QHash<QString, QPointer<QWidget>> narrowed = rowsByText();
    // "go t" fits "go two" and "go three"; the row of "go one" leaves the list.
    ASSERT_EQ(narrowed.keys().size(), 2);
    for (const QString& text : narrowed.keys())
        EXPECT_EQ(narrowed.value(text), all.value(text)) << text.toStdString();
    field.setQuery(QStringLiteral("go"));
    const QHash<QString, QPointer<QWidget>> widened = rowsByText();
    ASSERT_EQ(widened.size(), 3);
    // "go one" is not compared, since its row was gone in between and may be a new widget. The
    // other two must be the same widgets as at the start.
    EXPECT_EQ(widened.value(QStringLiteral("go two")), all.value(QStringLiteral("go two")));
    EXPECT_EQ(widened.value(QStringLiteral("go three")), all.value(QStringLiteral("go three")));
    QStringList order;
    for (SearchSuggestionRow* row : field.rows())
        order.append(row->entry().text);
    // The returning row must go back to its place at the end, not just to wherever it was added.
    EXPECT_EQ(order, (QStringList{"go three", "go two", "go one"}));
}

TEST_F(SearchViewsTest, ReturnTakesTheSelectedRowBeforeSubmitting)
{
    recordWeb({QStringLiteral("go one"), QStringLiteral("go two")});
    WebSearchFieldWithSuggestions field(web, QStringLiteral("go"));
    field.show();
    QString submittedQuery;
    // The query is read inside the handler, which shows that the field already holds the chosen
    // row's text when submitted is emitted.
    QObject::connect(&field, &SearchFieldWithSuggestions::submitted, [&] { submittedQuery = field.query(); });
    press(field.lineEdit(), Qt::Key_Down);
    // The rows are "go two" and "go one", so the second Down selects "go one".
    press(field.lineEdit(), Qt::Key_Down);
    press(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submittedQuery, QStringLiteral("go one"));
    EXPECT_EQ(field.selectedSuggestionIndex(), std::nullopt);

    // A click on a row submits that row whatever was selected.
    field.setQuery(QStringLiteral("go"));
    press(field.lineEdit(), Qt::Key_Down);
    QTest::mouseClick(field.rows().at(1), Qt::LeftButton);
    EXPECT_EQ(submittedQuery, QStringLiteral("go one"));
}

TEST_F(SearchViewsTest, GoButtonAndKeysWithoutSuggestions)
{
    WebSearchFieldWithSuggestions field(web);
    field.show();
    QSignalSpy submitted(&field, &SearchFieldWithSuggestions::submitted);
    // The button follows the trimmed text: it is disabled for an empty field and for one with only
    // spaces, although Return still submits there.
    EXPECT_FALSE(field.goButton()->isEnabled());
    field.setQuery(QStringLiteral("   "));
    EXPECT_FALSE(field.goButton()->isEnabled());
    EXPECT_FALSE(field.suggestionList()->isVisible());
    press(field.lineEdit(), Qt::Key_Return); // Return submits even a blank field
    EXPECT_EQ(submitted.count(), 1);

    // With nothing to select the navigation keys are left to the line edit.
    field.setQuery(QStringLiteral("abc"));
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Escape}) {
        // The filter is called directly so that its result can be seen: false means the event goes
        // on to the line edit, true would swallow it.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_FALSE(field.eventFilter(field.lineEdit(), &event)) << key;
    }
    EXPECT_EQ(field.selectedSuggestionIndex(), std::nullopt);
    EXPECT_TRUE(field.goButton()->isEnabled());
    QTest::mouseClick(field.goButton(), Qt::LeftButton);
    EXPECT_EQ(submitted.count(), 2);

    // The last argument turns suggestions off, so the list stays empty even though "ab" fits the
    // recorded "abc".
    SearchFieldWithSuggestions disabled(web, QStringLiteral("x"), false);
    recordWeb({QStringLiteral("abc")});
    disabled.setQuery(QStringLiteral("ab"));
    EXPECT_TRUE(disabled.suggestions().isEmpty());
}

TEST_F(SearchViewsTest, ListHeightFollowsTheRowCountAndClearingElsewhereEmptiesIt)
{
    // The heights fit 30 for a row, held between 96 and 200: one row would be 30 and is raised to
    // 96, four give 120, five give 150, and eight would be 240 and are cut to 200.
    EXPECT_EQ(SearchFieldWithSuggestions::listHeight(1), 96);
    EXPECT_EQ(SearchFieldWithSuggestions::listHeight(4), 120);
    EXPECT_EQ(SearchFieldWithSuggestions::listHeight(5), 150);
    EXPECT_EQ(SearchFieldWithSuggestions::listHeight(8), 200);

    recordWeb({QStringLiteral("rome"), QStringLiteral("rotterdam")});
    WebSearchFieldWithSuggestions field(web, QStringLiteral("ro"));
    field.show();
    EXPECT_EQ(field.suggestionList()->height(), 96);
    // Up with nothing selected takes the last of the two rows, index 1.
    press(field.lineEdit(), Qt::Key_Up);
    ASSERT_EQ(field.selectedSuggestionIndex(), 1);
    // The history is emptied behind the field's back. The field must notice, hide its list and
    // drop index 1, which no longer points to a row.
    web.setEntries({});
    EXPECT_FALSE(field.suggestionList()->isVisible());
    EXPECT_EQ(field.selectedSuggestionIndex(), std::nullopt);
}

TEST_F(SearchViewsTest, SubmittingOpensThenRecordsTheTrimmedText)
{
    // Only the maps choice is stored; the web searches below are expected to use safari, the value
    // for a setting left alone.
    searchSettings::mapsBrowser.set(store, WebSearchBrowser::chrome);
    submitWebSearch(QStringLiteral(" release notes "), webServices);
    submitWebSearch(QStringLiteral("example.org"), webServices);
    submitMapsSearch(QStringLiteral("  Alexanderplatz  "), mapsServices);
    submitMapsSearch(QStringLiteral("   "), mapsServices);
    // Four submits give three openings, because the blank one is ignored and leaves no history
    // entry either.
    ASSERT_EQ(launcher.opened.size(), 3);
    EXPECT_EQ(launcher.opened.at(0).first, QStringLiteral("https://search.example/search?q=release%20notes"));
    EXPECT_EQ(launcher.opened.at(0).second, WebSearchBrowser::safari);
    EXPECT_EQ(launcher.opened.at(1).first, QStringLiteral("https://example.org"));
    EXPECT_EQ(launcher.opened.at(2).first,
              QStringLiteral("https://search.example/maps/search/?api=1&query=Alexanderplatz"));
    EXPECT_EQ(launcher.opened.at(2).second, WebSearchBrowser::chrome);
    ASSERT_EQ(web.entries().size(), 2);
    EXPECT_EQ(web.entries().at(0).text, QStringLiteral("example.org"));
    EXPECT_EQ(web.entries().at(1).text, QStringLiteral("release notes"));
    ASSERT_EQ(maps.entries().size(), 1);
    EXPECT_EQ(maps.entries().at(0).text, QStringLiteral("Alexanderplatz"));
}

TEST_F(SearchViewsTest, StripItemKeepsItsTextAndClosesAfterASubmit)
{
    recordWeb({QStringLiteral("lisbon trams"), QStringLiteral("lisbon food"), QStringLiteral("linux news")});
    store.setTessarineMenuBarScale(2);
    SearchMenuBarView item(SearchWidgetKind::web(), webServices, false);
    item.show();
    // With the scale at 2 this button is twice 17, so 34. The view built with true as its last
    // argument stays at 17 and ignores the scale.
    EXPECT_EQ(item.button()->pixelSize(), 34);
    EXPECT_EQ(SearchMenuBarView(SearchWidgetKind::web(), webServices, true).button()->pixelSize(), 17);
    EXPECT_EQ(item.button()->symbol(), QStringLiteral("magnifyingglass"));

    QTest::mouseClick(item.button(), Qt::LeftButton);
    // There is no content to reach into unless the popover is open, so this is asserted before the
    // pointer is used.
    ASSERT_TRUE(item.popoverContent());
    SearchFieldWithSuggestions* field = item.popoverContent()->field();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("li"));
    settle();
    EXPECT_EQ(field->rows().size(), 3);
    saveScreenshot(*item.popover(), QStringLiteral("websearch-popover"));

    // Added to the "li" already typed, this makes "linux news". No row is selected, so Return
    // submits the typed text itself.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("nux news"));
    press(field->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(item.showPopover());
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(web.entries().first().text, QStringLiteral("linux news"));

    QTest::mouseClick(item.button(), Qt::LeftButton);
    ASSERT_TRUE(item.popoverContent());
    // Reopening brings the text back but no selection. The field is fetched again through the
    // item, so the test does not rely on the earlier pointer outliving the close.
    EXPECT_EQ(item.popoverContent()->field()->query(), QStringLiteral("linux news"));
    EXPECT_EQ(item.popoverContent()->field()->selectedSuggestionIndex(), std::nullopt);

    // A blank submit opens and records nothing but still closes.
    item.popoverContent()->field()->setQuery(QStringLiteral("  "));
    press(item.popoverContent()->field()->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(item.showPopover());
    EXPECT_EQ(launcher.opened.size(), 1);
}

TEST_F(SearchViewsTest, MapsPopoverShowsItsOwnSuggestions)
{
    for (const QString& text :
         {QStringLiteral("Oberbaumbrücke"), QStringLiteral("Berlin Hauptbahnhof"), QStringLiteral("Bernauer Straße")}) {
        clock.advanceSeconds(60);
        maps.addMapsHistoryEntry(text);
    }
    // In the dark look the popover takes it too.
    SearchViewServices dark{maps, store, launcher, [] { return true; }};
    SearchMenuBarView item(SearchWidgetKind::maps(), dark, false);
    item.show();
    EXPECT_EQ(item.button()->symbol(), QStringLiteral("map"));
    item.setShowPopover(true);
    ASSERT_TRUE(item.popoverContent());
    SearchFieldWithSuggestions* field = item.popoverContent()->field();
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("Search Google Maps…"));
    field->setQuery(QStringLiteral("ber"));
    press(field->lineEdit(), Qt::Key_Down);
    settle();
    // "ber" is found regardless of case and also inside a word: it begins "Berlin" and "Bernauer"
    // and sits within "Oberbaumbrücke".
    EXPECT_EQ(field->rows().size(), 3);
    EXPECT_GE(item.popover()->width(), 300);
    const QImage shot = item.popover()->grab().toImage();
    // One pixel is sampled, halfway across and 20 above the bottom edge. A lightness under 0.5
    // means the popover's background was really painted dark.
    EXPECT_LT(shot.pixelColor(shot.width() / 2, shot.height() - 20).lightnessF(), 0.5);
    saveScreenshot(*item.popover(), QStringLiteral("maps-popover-dark"));
}

TEST_F(SearchViewsTest, SettingsPageListsRemovesAndClearsAfterConfirming)
{
    SearchSettingsPage page(SearchWidgetKind::web(), webServices);
    page.resize(520, 420);
    page.show();
    EXPECT_TRUE(page.emptyLabel()->isVisible());
    EXPECT_EQ(page.emptyLabel()->text(), QStringLiteral("No visits yet. Searches and sites you open are listed here."));
    EXPECT_FALSE(page.clearButton()->isVisible());
    EXPECT_EQ(page.browserPicker()->itemText(0), QStringLiteral("Default browser"));
    EXPECT_EQ(page.browserPicker()->itemText(1), QStringLiteral("Chrome"));
    // Entry 0 stands for safari and entry 1 for chrome. A choice is stored at once, and only for
    // the page's own kind, so the maps setting keeps its value.
    page.browserPicker()->setCurrentIndex(1);
    EXPECT_EQ(searchSettings::webSearchBrowser.get(store), WebSearchBrowser::chrome);
    EXPECT_EQ(searchSettings::mapsBrowser.get(store), WebSearchBrowser::safari);

    // The page is already open, so the rows must come from the history's change and not from
    // building the page.
    recordWeb({QStringLiteral("first"), QStringLiteral("second")});
    ASSERT_EQ(page.historyRows().size(), 2);
    settle();
    EXPECT_FALSE(page.emptyLabel()->isVisible());
    EXPECT_TRUE(page.historyRows().first()->isVisible());
    saveScreenshot(page, QStringLiteral("websearch-settings"));

    // The row's menu removes that entry.
    QWidget* newest = page.historyRows().first();
    // The signal is emitted by hand in place of a right click, and the menu is then found by its
    // object name.
    emit newest->customContextMenuRequested(QPoint(4, 4));
    auto* menu = newest->findChild<QMenu*>(QStringLiteral("historyRowMenu"));
    ASSERT_TRUE(menu);
    menu->actions().first()->trigger();
    // Triggering an action from code does not close the menu, so the test closes it.
    menu->close();
    settle();
    ASSERT_EQ(web.entries().size(), 1);
    EXPECT_EQ(web.entries().first().text, QStringLiteral("first"));
    // The entry left keeps its row, and one visit more adds one row above it.
    QWidget* first = page.historyRows().first();
    recordWeb({QStringLiteral("third")});
    ASSERT_EQ(page.historyRows().size(), 2);
    // The newest visit is on top, so the older row is now last, and it must be the same widget as
    // before.
    EXPECT_EQ(page.historyRows().last(), first);
    settle();
    web.removeEntry(web.entries().first());
    settle();
    ASSERT_EQ(page.historyRows().size(), 1);
    EXPECT_EQ(page.historyRows().first(), first);

    // Cancel keeps the history; Clear all empties it.
    QTest::mouseClick(page.clearButton(), Qt::LeftButton);
    // The click returns while the question is still open, so the dialog does not block and can be
    // found among the page's children and answered here.
    auto* dialog = page.findChild<QMessageBox*>(QStringLiteral("confirmClear"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), QStringLiteral("Clear all web search history?"));
    dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    settle();
    EXPECT_EQ(web.entries().size(), 1);
    // Asks the same question as the button without a click. The dialog is looked up again because
    // the first one was already answered.
    page.confirmClear();
    dialog = page.findChild<QMessageBox*>(QStringLiteral("confirmClear"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("clearAll"))->click();
    settle();
    // Confirming empties the history itself, and the page returns to its first state, with the
    // empty text shown and the clear button hidden.
    EXPECT_TRUE(web.entries().isEmpty());
    EXPECT_TRUE(page.emptyLabel()->isVisible());
    EXPECT_FALSE(page.clearButton()->isVisible());
}

TEST_F(SearchViewsTest, MapsPageHasItsOwnTexts)
{
    SearchSettingsPage page(SearchWidgetKind::maps(), mapsServices);
    page.show();
    EXPECT_EQ(page.emptyLabel()->text(),
              QStringLiteral("No searches yet. Places and queries you open are listed here."));
    const QList<QLabel*> labels = page.findChildren<QLabel*>();
    // The label is found by how its text begins, so whatever follows that sentence does not matter
    // here.
    const bool mended = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text().startsWith(QStringLiteral("Opens Google Maps in the default browser or Chrome."));
    });
    EXPECT_TRUE(mended);
    maps.addMapsHistoryEntry(QStringLiteral("only"));
    page.confirmClear();
    // Only the wording is checked and the question stays unanswered; as a child of the page, the
    // dialog is deleted together with it.
    EXPECT_EQ(page.findChild<QMessageBox*>(QStringLiteral("confirmClear"))->text(),
              QStringLiteral("Clear all maps history?"));
}

} // namespace
