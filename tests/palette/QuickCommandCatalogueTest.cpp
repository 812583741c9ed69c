/*
 * Tests the palette catalogue end to end: given the text a user types, which rows come back, in
 * what order, and what running one changes. The fixture wires a real focus group manager and
 * overrides store, kept in memory, to fake providers and counters, then builds a catalogue over
 * them. Tests either compare the complete list of row ids for a query or run a row by id and look
 * at the strip, the stored groups or the counters. Row actions and the catalogue work on the same
 * group and override objects, so a row run in one step changes what later queries offer.
 */
#include "palette/QuickCommandCatalogue.h"
#include "palette/QuickCommandsTempOverridesStore.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/FocusGroupManager.h"
#include "settings/SettingsNotifications.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

// Providers that echo the text they were given, so a row id shows which provider ran with what.
CommandProvider echo(const QString& prefix, bool emptyGivesNothing = false)
{
    // With emptyGivesNothing set, empty text yields no row, so a bare mode or an empty query adds
    // no file or app rows. Without it, empty text still yields a row whose id is the bare prefix,
    // such as "tm-", which shows the provider was asked.
    return [prefix, emptyGivesNothing](const QString& text) -> QList<QuickCommand> {
        if (emptyGivesNothing && text.isEmpty())
            return {};
        // The outer braces make a list of one command. Its action is an empty callable, so the row
        // can be run without effect.
        return {{prefix + text, prefix + text, {}, QStringLiteral("star"), {}, {}, [] {}}};
    };
}

// Starts each test with two groups, fg-1 active and holding weather, timer and quicknote, and fg-2
// holding only music. Expected ids throughout depend on those lists and their order.
class CatalogueTest : public ::testing::Test {
protected:
    CatalogueTest()
    {
        focusGroups.setFocusGroups({{QStringLiteral("fg-1"),
                                     QStringLiteral("Work"),
                                     {QStringLiteral("weather"), QStringLiteral("timer"), QStringLiteral("quicknote")}},
                                    {QStringLiteral("fg-2"), QStringLiteral("Home"), {QStringLiteral("music")}}});
        focusGroups.setActiveFocusGroupId(QStringLiteral("fg-1"));
        // Observing starts after the groups are set up, so posts made by that setup are not
        // counted in didChangePosts.
        m_token = notifications.addObserver(settings::tessarineWidgetSettingsDidChange,
                                            [this](const platform::Notification&) { ++didChangePosts; });
    }

    // Builds services that point into this fixture, so they are usable only while it lives.
    // Operations left unset here, such as the one behind the mic row, stay unwired on purpose for
    // the test that runs that row.
    PaletteServices services()
    {
        PaletteServices s;
        s.focusGroups = &focusGroups;
        // Read through a callback, so a test can flip the flag after the catalogue has been built.
        s.useFocusGroups = [this] { return useFocusGroups; };
        s.overrides = &overrides;
        s.copyToPasteboard = [this](const QString& text) { copied = text; };
        s.fileSearchCommands = echo(QStringLiteral("openfile-"), true);
        s.installedAppCommands = echo(QStringLiteral("openapp-"), true);
        // The first entry spells out std::pair so that the element type can be deduced; the bare
        // braces after it then convert to the same type.
        for (const auto& [widgetId, prefix] : {std::pair{"quicknote", "qn-"},
                                               {"quickfiles", "qf-"},
                                               {"quickactions", "qa-"},
                                               {"timer", "tm-"},
                                               {"habits", "habit-"}}) {
            s.widgetProviders.insert(QString::fromLatin1(widgetId), echo(QString::fromLatin1(prefix)));
        }
        s.togglePreventSleep = [this] { ++sleepToggles; };
        return s;
    }

    // Returns ids in the order the catalogue gives them, so comparisons check ranking as well as
    // membership.
    QStringList idsFor(const QString& query)
    {
        catalogue.setQuery(query);
        QStringList ids;
        for (const QuickCommand& row : catalogue.filteredCommands())
            ids.append(row.id);
        return ids;
    }

    void run(const QString& query, const QString& id)
    {
        catalogue.setQuery(query);
        // The list is held locally because the action may change groups or overrides, and with
        // them the catalogue's rows, while the loop is still on one of them.
        const QList<QuickCommand> rows = catalogue.filteredCommands();
        for (const QuickCommand& row : rows) {
            if (row.id == id) {
                row.action();
                return;
            }
        }
        // Records a failure without stopping, so the checks after a missing row still run and
        // report.
        ADD_FAILURE() << "no row " << id.toStdString() << " for " << query.toStdString();
    }

    // What the user would see: the group's stored widgets with the run's shows and hides applied.
    QStringList strip() const { return focusGroups.effectiveEnabledWidgetIds(useFocusGroups, &overrides); }

    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    settings::FocusGroupManager focusGroups{*defaults, notifications};
    QuickCommandsTempOverridesStore overrides{&notifications};
    bool useFocusGroups = true;
    QString copied;
    int sleepToggles = 0;
    int didChangePosts = 0;
    // Must stay below the members above: members are initialised in declaration order, and
    // services() takes the addresses of focusGroups and overrides.
    QuickCommandCatalogue catalogue{services()};

private:
    platform::ObserverToken m_token;
};

// One typed query and the full, ordered list of ids it must give. Spaces in the query are
// significant.
struct RouteCase {
    const char* query;
    QStringList ids;
};

TEST_F(CatalogueTest, RoutesQueriesToTheirRows)
{
    const QStringList general{"settings", "dark", "sleep", "mic", "quit"};
    // A letter and a space open a mode: "A  Chr" ignores the letter's case and the extra space but
    // passes "Chr" on unchanged, while plain "f" is an ordinary query that finds facetime. A
    // widget's provider gets the text after its keyword, lowercased, so "notes Buy Milk" gives
    // "qn-buy milk"; a keyword alone is passed whole, as in "tm-timer", and the single letter "t"
    // as empty text. Computed rows precede searches, so "2^10" starts with calc-result, but "timer
    // 2*3" goes to the timer alone.
    const RouteCase cases[] = {
        {"", general + QStringList{"fg-fg-1", "fg-fg-2"}},
        {"a ", {"hint-apps"}},
        {"f ", {"hint-files"}},
        {"A  Chr", {"openapp-Chr"}},
        {"  f inv ", {"openfile-inv"}},
        {"f 2+2", {"openfile-2+2"}}, // no computed rows in a mode
        {"show mu", {"show-music"}},
        {"hide wea", {"hide-weather"}},
        {"hide", {"hide-weather", "hide-timer", "hide-quicknote"}},
        {"remove", {"remove-weather", "remove-timer", "remove-quicknote"}},
        {"h", {"hide-weather", "hide-timer", "hide-quicknote", "habit-", "add-habits", "show-habits"}},
        {"timer 5", {"tm-5", "remove-timer", "hide-timer"}},
        {"timer", {"tm-timer", "remove-timer", "hide-timer"}},
        {"t", {"tm-", "remove-timer", "hide-timer"}},
        {"notes Buy Milk", {"qn-buy milk", "remove-quicknote", "hide-quicknote"}},
        {"f", {"add-facetime", "show-facetime"}},
        {"fi", {"qf-fi", "add-quickfiles", "show-quickfiles"}},
        {"voicememos", {"add-voicememo", "show-voicememo"}},
        {"voice memos", {"openfile-voice memos", "openapp-voice memos"}},
        {"focus", {"openfile-focus", "openapp-focus", "fg-fg-1", "fg-fg-2"}},
        {"dark ", {"openfile-dark", "openapp-dark", "dark"}},
        {"2^10", {"calc-result", "openfile-2^10", "openapp-2^10"}},
        {"5 lb", {"conv-0", "conv-1", "conv-2", "conv-3", "conv-4", "conv-5", "openfile-5 lb", "openapp-5 lb"}},
        {"timer 2*3", {"tm-2*3", "remove-timer", "hide-timer"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsFor(QString::fromUtf8(c.query)), c.ids) << '"' << c.query << '"';
}

// What a paste leaves in the field (up to its 8,192 characters) is longer than any name: no index is
// asked about it, so filtering costs the same for any entry; a row that takes the entry as its text
// (a note) still gets it whole.
TEST_F(CatalogueTest, AnEntryLongerThanAnyNameIsLookedForInNoIndex)
{
    int asked = 0;
    PaletteServices counting = services();
    for (CommandProvider* search : {&counting.fileSearchCommands, &counting.installedAppCommands}) {
        *search = [&asked, inner = *search](const QString& text) {
            ++asked;
            return inner(text);
        };
    }
    QuickCommandCatalogue longEntries(counting);
    QString pasted;
    for (int line = 0; pasted.size() < 8192; ++line)
        pasted += QStringLiteral("line %1 of a log the user copied whole by mistake ").arg(line);
    pasted.truncate(8192);
    // 255 characters is the longest text still looked up; the cases below pair it with 256, which
    // must reach no index.
    const QString longestName(255, u'x');
    // The keyword and its space take six characters, which is why the expected id starts from
    // mid(6). It is trimmed as well because the cut at 8000 may fall on a space.
    const QString note = QStringLiteral("notes ") + pasted.left(8000);
    struct LongCase {
        QString query;
        QStringList ids;
        int asked;
    };
    const LongCase cases[] = {
        {pasted, {}, 0},
        {QStringLiteral("a ") + pasted.left(8190), {}, 0},
        {QStringLiteral("f ") + QString(256, u'x'), {}, 0},
        {longestName, {QStringLiteral("openfile-") + longestName, QStringLiteral("openapp-") + longestName}, 2},
        {QStringLiteral("f ") + longestName, {QStringLiteral("openfile-") + longestName}, 1},
        {note,
         {QStringLiteral("qn-") + note.mid(6).trimmed().toLower(), QStringLiteral("remove-quicknote"),
          QStringLiteral("hide-quicknote")},
         0},
    };
    for (const LongCase& c : cases) {
        // The counter is shared by all cases, so it is cleared before each one. A plain query of
        // 255 characters asks both indexes and counts 2, while the same text in file mode asks
        // one.
        asked = 0;
        longEntries.setQuery(c.query);
        QStringList ids;
        for (const QuickCommand& row : longEntries.filteredCommands())
            ids.append(row.id);
        EXPECT_EQ(ids, c.ids) << c.query.left(40).toStdString() << "... (" << c.query.size() << " characters)";
        EXPECT_EQ(asked, c.asked) << c.query.left(40).toStdString();
    }
}

TEST_F(CatalogueTest, WithoutFocusGroupsWidgetsOfferAddOrRemoveOnly)
{
    useFocusGroups = false;
    // Flipping the plain bool announces nothing, so the catalogue is told directly that its rows
    // may be out of date.
    catalogue.invalidate();
    EXPECT_EQ(idsFor(QString()), (QStringList{"settings", "dark", "sleep", "mic", "quit"}));
    EXPECT_EQ(idsFor(QStringLiteral("timer")), (QStringList{"tm-timer", "remove-timer"}));
    EXPECT_EQ(idsFor(QStringLiteral("focus")), (QStringList{"openfile-focus", "openapp-focus"}));
}

TEST_F(CatalogueTest, VerbRowsLeaveOutWhatTheyAlreadyOffer)
{
    // "a" is the verb add; the actions widget's rows follow without its add row a second time.
    const QStringList add = idsFor(QStringLiteral("a"));
    // Fatal, because first() below must not be called on an empty list.
    ASSERT_FALSE(add.isEmpty());
    EXPECT_EQ(add.first(), QStringLiteral("add-pomodoro"));
    EXPECT_EQ(add.count(QStringLiteral("add-quickactions")), 1);
    // The last two rows are the widget's own: its provider's row and its show row, with no add row
    // between them.
    EXPECT_EQ(add.mid(add.size() - 2), (QStringList{"qa-", "show-quickactions"}));
    EXPECT_FALSE(add.contains(QStringLiteral("add-weather")));

    const QStringList show = idsFor(QStringLiteral("s"));
    EXPECT_EQ(show.count(QStringLiteral("show-quicktext")), 1);
    EXPECT_EQ(show.last(), QStringLiteral("add-quicktext"));
    EXPECT_FALSE(show.contains(QStringLiteral("show-weather")));
    EXPECT_FALSE(show.contains(QStringLiteral("show-feednotices")));
}

TEST_F(CatalogueTest, ShowAndHideChangeTheStripForTheRunOnly)
{
    run(QStringLiteral("show mu"), QStringLiteral("show-music"));
    run(QStringLiteral("show pomo"), QStringLiteral("show-pomodoro"));
    // Widgets shown for the run go after the group's own, in the order they were shown.
    EXPECT_EQ(strip(), (QStringList{"weather", "timer", "quicknote", "music", "pomodoro"}));
    // Shown for the run, not in the group's list: offered add, not show or remove.
    EXPECT_EQ(idsFor(QStringLiteral("show mu")), QStringList());
    EXPECT_EQ(idsFor(QStringLiteral("add mu")), QStringList{"add-music"});
    EXPECT_EQ(idsFor(QStringLiteral("music")), (QStringList{"add-music", "hide-music"}));

    run(QStringLiteral("hide wea"), QStringLiteral("hide-weather"));
    EXPECT_EQ(strip(), (QStringList{"timer", "quicknote", "music", "pomodoro"}));
    run(QStringLiteral("show wea"), QStringLiteral("show-weather"));
    // Showing a hidden widget undoes the hide, so weather returns to its stored place at the front
    // instead of joining the end.
    EXPECT_EQ(strip(), (QStringList{"weather", "timer", "quicknote", "music", "pomodoro"}));
    EXPECT_EQ(didChangePosts, 4); // each show and hide announced once

    // Removing permanently also forgets the run's overrides, so the widget leaves at once.
    didChangePosts = 0;
    run(QStringLiteral("remove wea"), QStringLiteral("remove-weather"));
    // Only weather's overrides are dropped; music and pomodoro, shown earlier, stay.
    EXPECT_EQ(strip(), (QStringList{"timer", "quicknote", "music", "pomodoro"}));
    EXPECT_EQ(focusGroups.widgetIdsForGroup(QStringLiteral("fg-1")), (QStringList{"timer", "quicknote"}));
    EXPECT_GE(didChangePosts, 2);

    // Overrides belong to their group.
    focusGroups.activate(QStringLiteral("fg-2"));
    // Pomodoro was shown under fg-1, so it does not follow the user here; music appears because
    // fg-2 stores it.
    EXPECT_EQ(strip(), QStringList{"music"});
    focusGroups.activate(QStringLiteral("fg-1"));
    EXPECT_EQ(strip(), (QStringList{"timer", "quicknote", "music", "pomodoro"}));
}

TEST_F(CatalogueTest, AddAppendsToTheActiveGroup)
{
    run(QStringLiteral("add mu"), QStringLiteral("add-music"));
    EXPECT_EQ(focusGroups.widgetIdsForGroup(QStringLiteral("fg-1")),
              (QStringList{"weather", "timer", "quicknote", "music"}));
    // Once stored in the group, the widget is offered for removal, unlike one shown only for the
    // run.
    EXPECT_EQ(idsFor(QStringLiteral("remove mu")), QStringList{"remove-music"});
}

TEST_F(CatalogueTest, WithoutFocusGroupsShowRecordsUnderTheGroupTheStripShows)
{
    useFocusGroups = false;
    focusGroups.activate(QStringLiteral("fg-2")); // the strip still shows the first group
    run(QStringLiteral("show pomo"), QStringLiteral("show-pomodoro"));
    EXPECT_EQ(strip(), (QStringList{"weather", "timer", "quicknote", "pomodoro"}));
    // Filed under fg-1 although fg-2 is active: under fg-2 the strip, which shows fg-1, would not
    // have changed.
    EXPECT_EQ(overrides.tempAddedIds(QStringLiteral("fg-1")), QStringList{"pomodoro"});
}

TEST_F(CatalogueTest, GeneralRowsRunTheirOperations)
{
    // The sleep row is found by another word as well as its own, and both runs reach the same
    // toggle, hence the count of 2.
    run(QStringLiteral("caffeine"), QStringLiteral("sleep"));
    run(QStringLiteral("sleep"), QStringLiteral("sleep"));
    EXPECT_EQ(sleepToggles, 2);
    run(QStringLiteral("home"), QStringLiteral("fg-fg-2"));
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-2"));
    run(QStringLiteral("1/4"), QStringLiteral("calc-result"));
    EXPECT_EQ(copied, QStringLiteral("0.25"));
    run(QStringLiteral("5 km to m"), QStringLiteral("conv-0"));
    // Five kilometres is 5 × 1000 metres, and the bare number is copied without its unit.
    EXPECT_EQ(copied, QStringLiteral("5000"));
    // Rows whose operation is not wired do nothing rather than fail.
    run(QStringLiteral("mic"), QStringLiteral("mic"));
}

TEST_F(CatalogueTest, RowsAreComputedOncePerQueryOrChange)
{
    catalogue.setQuery(QStringLiteral("hide"));
    // Taken after setQuery and before the first read, so the single increase below shows that rows
    // are computed on reading, not on setting the query.
    const int before = catalogue.computeCount();
    for (int i = 0; i < 5; ++i)
        catalogue.filteredCommands();
    EXPECT_EQ(catalogue.computeCount(), before + 1);
    catalogue.setQuery(QStringLiteral("hide"));
    catalogue.filteredCommands();
    EXPECT_EQ(catalogue.computeCount(), before + 1);
    overrides.hideTemporarily(QStringLiteral("timer"), QStringLiteral("fg-1"));
    // The query is still "hide", so the one extra computation comes from the override change and
    // not from new text.
    EXPECT_EQ(idsFor(QStringLiteral("hide")), (QStringList{"hide-weather", "hide-quicknote"}));
    EXPECT_EQ(catalogue.computeCount(), before + 2);
}

TEST_F(CatalogueTest, MatchingRules)
{
    // A query matches a verb when, trimmed and in any case, it is a non-empty beginning of the
    // verb or the whole verb followed by a space. Hence "remov" and "  HI " match, while "shows"
    // and "showweather" do not.
    const struct {
        const char* query;
        const char* verb;
        bool matches;
    } verbs[] = {
        {"s", "show", true},       {"sho", "show", true},    {"show", "show", true},
        {"show x", "show", true},  {"shows", "show", false}, {"showweather", "show", false},
        {"remov", "remove", true}, {"", "show", false},      {"  HI ", "hide", true},
    };
    for (const auto& v : verbs) {
        catalogue.setQuery(QString::fromUtf8(v.query));
        EXPECT_EQ(catalogue.queryMatchesVerb(QString::fromUtf8(v.verb)), v.matches) << v.query << " " << v.verb;
    }
    catalogue.setQuery(QStringLiteral("sh"));
    // Stricter than matching: "sh" is only a beginning of show, and a leading verb has to be
    // complete.
    EXPECT_FALSE(catalogue.leadingVerbWord().has_value());
    catalogue.setQuery(QStringLiteral("show"));
    // The length 5 counts the verb and its space, one more than the four characters typed, so the
    // result is empty rather than a read past the end.
    EXPECT_EQ(catalogue.textAfterPrefix(QStringLiteral("show"), 5), QString());
    catalogue.setQuery(QStringLiteral("co"));
    ASSERT_TRUE(catalogue.matchedWidget().has_value());
    EXPECT_EQ(catalogue.matchedWidget()->widget.id(), QStringLiteral("quicksettings"));
    catalogue.setQuery(QStringLiteral("com"));
    // One more letter moves the match from one widget to another, so "co" and "com" must be
    // resolved separately.
    EXPECT_EQ(catalogue.matchedWidget()->widget.id(), QStringLiteral("quickcommands"));
}

} // namespace
