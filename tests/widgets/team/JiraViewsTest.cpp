// The Jira views offscreen, found through their object names, against the fake Jira. Pictures of the
// strip item, both popovers and the board go to <build>/screenshots/ for a person to look at.
#include "JiraTestSupport.h"
#include "TeamViewTestKit.h"

#include "platform/symbols/SymbolMap.h"
#include "support/LogCapture.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripItemChrome.h"
#include "support/WaitUntil.h"
#include "widgets/team/JiraBoardCard.h"
#include "widgets/team/JiraBoardDropArea.h"
#include "widgets/team/JiraFittingScrollArea.h"
#include "widgets/team/JiraForwardControl.h"
#include "widgets/team/JiraForwardTransitionsPopoverContent.h"
#include "widgets/team/JiraLabelButton.h"
#include "widgets/team/JiraMenuBarForwardControl.h"
#include "widgets/team/JiraMenuBarView.h"
#include "widgets/team/JiraPlainButton.h"
#include "widgets/team/JiraProgressIndicator.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraSettingsPage.h"
#include "widgets/team/JiraTaskListPopoverContent.h"
#include "widgets/team/JiraViewStyle.h"
#include "widgets/team/JiraWidgetView.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

using namespace std::chrono_literals;

namespace tessarine::widgets::team::testing {
namespace {

// The long summary matters: the strip item has to cut it, and the task list has to keep it within
// three lines.
const IssueJson kReview{QStringLiteral("ABC-12"),
                        QStringLiteral("Make the login page remember the last used account across restarts"),
                        QStringLiteral("In Progress"), QStringLiteral("indeterminate"), QStringLiteral("Story")};
// No type is given, so the default "Task" applies.
const IssueJson kViewsTodo{QStringLiteral("ABC-9"), QStringLiteral("Write the release notes"), QStringLiteral("To Do"),
                           QStringLiteral("new")};
// The one issue outside project ABC, used to get a second group in the task list.
const IssueJson kOther{QStringLiteral("XYZ-1"), QStringLiteral("Tidy the build"), QStringLiteral("To Do"),
                       QStringLiteral("new")};

void saveJiraScreenshot(QWidget* widget, const QString& name)
{
    saveTeamScreenshot(widget, QStringLiteral("jira-") + name);
}

class JiraViewsTest : public JiraManagerTest {
protected:
    // A refresh, then the turn on which the views draw what it brought.
    bool refreshAndDraw()
    {
        // The refresh result is kept and returned after the drawing turn, so callers can assert on
        // it and then look at the views straight away.
        const bool done = refresh();
        settleViews();
        return done;
    }
    // A popover that fits its content is measured again over the next turns: until it has settled.
    static bool fitsItsContent(strip::StripPopover* popover)
    {
        // Both sides are read again at each poll, because the content's size hint can change as
        // well as the popover's size. The popover options must have a fit-to-content value, since
        // it is dereferenced.
        return tessarine::testing::waitUntil([popover] {
            return popover->contentSize()
                   == strip::fittedPopoverSize(popover->content()->sizeHint(), *jiraPopoverOptions().fitToContent);
        });
    }
    // Builds the strip item and gives it to the host without showing it, so a test can still set
    // routes before the item appears and starts its refresh.
    JiraMenuBarView* makeStripItem(bool preview = false)
    {
        auto* view = new JiraMenuBarView(manager, store, preview);
        host.hold(view);
        // Allows 30 pixels of height for each whole step of scale, and 4 to spare: 34 at scale 1
        // and 64 at scale 2. Scales below 1 count as 1, and a fraction is cut off, so 1.5 also
        // gives 34.
        host.resize(600, 30 * static_cast<int>(std::max(1.0, view->scale())) + 4);
        return view;
    }
    // A refresh needs both routes: the identity request and the search.
    void serveBoard(const QList<IssueJson>& issues)
    {
        serveMyself();
        serveSearch(issues);
    }
    // Counts requests of any method, so loading an issue's transitions and moving the issue add to
    // the same number.
    int requestsTo(const QByteArray& path) const { return static_cast<int>(site.requestsTo(path).size()); }

    // Belongs to the derived fixture, so it goes before the manager and the store that the views
    // inside it use.
    StripHost host;
};

TEST_F(JiraViewsTest, StripItemWithoutSettingsShowsTheIconAndJiraAndAsksNothing)
{
    JiraMenuBarView* view = makeStripItem();
    // Appearing is what starts a refresh on a configured item, so the item has to be shown before
    // the absence of one means anything.
    host.show();
    settleViews();
    EXPECT_FALSE(manager.isLoading()) << "nothing to ask with, so no refresh";
    EXPECT_TRUE(visible(find<QAbstractButton>(view, QStringLiteral("jiraIconButton"))));
    QLabel* label = find<QLabel>(view, QStringLiteral("jiraUnconfiguredLabel"));
    ASSERT_TRUE(visible(label));
    EXPECT_EQ(label->text(), QStringLiteral("Jira"));
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_FALSE(visible(find<QAbstractButton>(view, QStringLiteral("jiraTaskButton"))));
    EXPECT_FALSE(visible(view->forwardControl()));
    // Checked on the server too, in case a request went out without the manager counting as
    // loading.
    EXPECT_EQ(site.requestCount(), 0);

    find<QAbstractButton>(view, QStringLiteral("jiraIconButton"))->click();
    jiraSettings::siteURL.set(store, QStringLiteral("acme.atlassian.net"));
    find<QAbstractButton>(view, QStringLiteral("jiraIconButton"))->click();
    // The first click had no site to go to and opened the product page. The second finds the site
    // URL just set, and the bare host gets the https scheme.
    EXPECT_EQ(opened, (QList<QUrl>{JiraConnection().productPage, QUrl(QStringLiteral("https://acme.atlassian.net"))}));
}

TEST_F(JiraViewsTest, StripItemFollowsTheRefreshAndShowsTheSelectedIssue)
{
    configure();
    serveMyself();
    // The answer is held back for 300 ms so that the loading state lasts long enough to be seen.
    site.route("POST", "/rest/api/3/search/jql",
               ScriptedResponse::json(searchReply({kReview, kViewsTodo})).after(300ms));
    serveTransitions(
        "ABC-12", {{QStringLiteral("41"), QStringLiteral("Finish"), QStringLiteral("Done"), QStringLiteral("done")}});
    // Selected before the item is built, so that the item has an issue whose transitions it can
    // load when it appears.
    jiraSettings::selectedIssueKey.set(store, QStringLiteral("ABC-12"));
    JiraMenuBarView* view = makeStripItem();
    host.show();

    QLabel* placeholder = find<QLabel>(view, QStringLiteral("jiraTaskPlaceholder"));
    // The refresh may begin a turn after the item is shown, so its start is awaited and not
    // assumed.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager.isLoading(); })) << "appearing starts a refresh";
    EXPECT_TRUE(visible(placeholder));
    EXPECT_EQ(placeholder->text(), QStringLiteral("Jira…"));

    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.isLoading(); }));
    QLabel* keyLine = find<QLabel>(view, QStringLiteral("jiraIssueKeyLine"));
    QLabel* summaryLine = find<QLabel>(view, QStringLiteral("jiraIssueSummaryLine"));
    ASSERT_TRUE(visible(keyLine));
    // The line joins the issue key and the status name with a middle dot.
    EXPECT_EQ(keyLine->text(), QStringLiteral("ABC-12 · In Progress"));
    EXPECT_TRUE(summaryLine->text().endsWith(QStringLiteral("…"))) << "one line, cut";
    EXPECT_LE(summaryLine->width(), 200);
    EXPECT_EQ(summaryLine->font().pixelSize(), 13);
    EXPECT_TRUE(visible(view->forwardControl()));
    EXPECT_EQ(view->forwardControl()->issueKey(), QStringLiteral("ABC-12"));
    // The arrow can act at once: the selected issue's transitions were loaded on appearing.
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return manager.transitionsByIssue().contains(QStringLiteral("ABC-12")); }));
    // One tight block inside the row, yet the key's descenders (the "g" of "Progress") stay clear of
    // the summary's letters below them.
    const QFontMetrics keyMetrics(keyLine->font());
    const QFontMetrics summaryMetrics(summaryLine->font());
    // The tight rectangle is measured from the baseline, which lies one ascent below the top of
    // the label. With an ascent of 10 and a descender reaching 2 below the baseline, the ink ends
    // 12 below the label's top.
    const int keyInkBottom =
        keyLine->y() + keyMetrics.ascent() + keyMetrics.tightBoundingRect(keyLine->text()).bottom();
    // The same sum for the upper edge: the rectangle's top is negative for letters that rise above
    // the baseline, so this lands below the label's own top.
    const int summaryInkTop =
        summaryLine->y() + summaryMetrics.ascent() + summaryMetrics.tightBoundingRect(summaryLine->text()).top();
    EXPECT_LT(keyInkBottom, summaryInkTop) << "the two lines run into each other";
    // 26 is the height of the item's row at scale 1.
    EXPECT_LE(keyLine->parentWidget()->height(), 26);
    saveInBothLooks(host, QStringLiteral("jira-strip-item"));

    // Choosing another issue loads that issue's transitions.
    serveTransitions("ABC-9", {});
    jiraSettings::selectedIssueKey.set(store, QStringLiteral("ABC-9"));
    // Exactly one request: the change of selection loads the new issue's transitions and does not
    // ask twice.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return requestsTo("/rest/api/3/issue/ABC-9/transitions") == 1; }));
    EXPECT_EQ(view->forwardControl()->issueKey(), QStringLiteral("ABC-9"));

    // The strip takes its items out and puts them back whenever a setting changes; that is not
    // leaving the screen: no new refresh, and the load for the newly chosen issue is kept.
    const IssueJson review{QStringLiteral("ABC-10"), QStringLiteral("Review"), QStringLiteral("To Do"),
                           QStringLiteral("new")};
    // One transition is served on purpose: the wait below takes a non-empty list as the sign that
    // the load has ended.
    serveTransitions("ABC-10", {{QStringLiteral("21"), QStringLiteral("Start"), QStringLiteral("In Progress"),
                                 QStringLiteral("indeterminate")}});
    // The issue has to be among the loaded ones before it is selected.
    serveSearch({kReview, kViewsTodo, review});
    ASSERT_TRUE(refreshAndDraw());
    // The number of searches so far; the later checks are made relative to it.
    const int searches = requestsTo("/rest/api/3/search/jql");
    jiraSettings::selectedIssueKey.set(store, QStringLiteral("ABC-10"));
    // Hidden and shown again with no turn of the event loop in between, which is how the strip's
    // own rebuilding looks to the item.
    host.hide();
    host.show();
    // A lookup for an unknown key gives an empty list, so "not loaded yet" and "loaded but empty"
    // look alike here. That is enough, because this issue has one transition.
    auto movesLoaded = [&] {
        return !manager.isLoading() && !manager.transitionsByIssue().value(QStringLiteral("ABC-10")).isEmpty();
    };
    ASSERT_TRUE(tessarine::testing::waitUntil(movesLoaded));
    EXPECT_EQ(requestsTo("/rest/api/3/search/jql"), searches);

    // A successful refresh forgets every issue's moves; the shown issue's come back by themselves,
    // fetched once, after the refresh.
    const int loads = requestsTo("/rest/api/3/issue/ABC-10/transitions");
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(tessarine::testing::waitUntil(movesLoaded));
    settleViews();
    // Checked after the views have settled, since a needless second load would begin on a later
    // turn.
    EXPECT_TRUE(manager.loadingTransitionKeys().isEmpty()) << "a second load began";
    EXPECT_EQ(requestsTo("/rest/api/3/issue/ABC-10/transitions"), loads + 1);
    // Really leaving the screen (still hidden on the turn after) and coming back refreshes once more,
    // and the moves still end up loaded.
    host.hide();
    // This turn is what makes the difference from the quick hide and show above: the item is still
    // hidden when it is over.
    settleViews();
    host.show();
    // Two more than the remembered count: one for the refresh the test asked for, and one for the
    // return to the screen.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return requestsTo("/rest/api/3/search/jql") == searches + 2; }));
    ASSERT_TRUE(tessarine::testing::waitUntil(movesLoaded));
    serveSearch({kReview, kViewsTodo});

    // A failed refresh: "Jira" and the orange warning.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::text("", 500));
    // True although the search answers 500, because it says only that the refresh came to an end.
    ASSERT_TRUE(refresh());
    // Without the ellipsis, which belongs to the loading state.
    EXPECT_EQ(placeholder->text(), QStringLiteral("Jira"));
    EXPECT_TRUE(visible(find<QLabel>(view, QStringLiteral("jiraWarningSymbol"))));
    EXPECT_FALSE(visible(view->forwardControl())) << "no selected issue, no arrow";
}

// A token that expired or was revoked: Jira answers 401, in one of the shapes its sites send. The user
// is told where they look: the triangle's tooltip (the triangle takes the hover, a click on it still
// opens the list), the task list instead of "No issues", and the settings page.
TEST_F(JiraViewsTest, ARefusedTokenIsExplainedWhereTheUserLooks)
{
    configure();
    QByteArray page = "<!DOCTYPE html><html><head><title>Unauthorized (401)</title></head><body>";
    // Whole lines are added until the page holds at least 71,680 bytes, which is 70 times 1024.
    while (page.size() < 70 * 1024)
        page += "<div class=\"aui-message\">You are not authorized to see this page.</div>\n";
    page += "</body></html>";
    struct Case {
        const char* name;
        ScriptedResponse response;
    };
    // Three bodies for the same refusal. One message is expected for all of them, so it must not
    // depend on what the body says.
    const QList<Case> cases = {
        {"plain text", ScriptedResponse::text("Client must be authenticated to access this resource.", 401)},
        {"a 70 KB page", ScriptedResponse::text(page, 401).header("Content-Type", "text/html;charset=UTF-8")},
        {"Jira's JSON",
         ScriptedResponse::json(
             R"({"errorMessages":["You are not authenticated. Authentication required to perform this operation."],"errors":{}})",
             401)},
    };
    const QString expected = QStringLiteral("Jira rejected your credentials (401): the API token may have expired or "
                                            "been revoked. Check the site URL, email, and API token in Settings.");
    JiraMenuBarView* view = makeStripItem();
    host.show();
    // Given the manager, unlike the pages in other tests that pass null, because here it has to
    // show the manager's last error.
    JiraSettingsPage settingsPage(store, &manager, JiraConnection().gateway);
    settingsPage.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the count of lines below covers this case's refresh
        // alone.
        tessarine::testing::LogCapture log("tessarine.jira");
        // The identity request is the one that gets the refusal; no search route has been set at
        // this point.
        site.route("GET", "/rest/api/3/myself", c.response);
        ASSERT_TRUE(refreshAndDraw());
        ASSERT_EQ(manager.lastError(), expected);
        // The log quotes the answer once, a few hundred characters of it.
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
        for (const QString& line : log.lines())
            EXPECT_LT(line.size(), 800);

        // The triangle is what the pointer finds over it, and it tells what failed.
        QLabel* warning = find<QLabel>(view, QStringLiteral("jiraWarningSymbol"));
        ASSERT_TRUE(visible(warning));
        const QPoint centre = warning->mapTo(view, warning->rect().center());
        // Looks for the child at the middle of the triangle. Qt skips widgets that are transparent
        // for mouse events here, so a triangle that let the pointer through would not be found.
        QWidget* under = view->childAt(centre);
        ASSERT_EQ(under, warning) << "the triangle lets the pointer through to "
                                  << (under ? under->objectName().toStdString() : std::string("nothing"));
        // The event is made by hand, which spares the test the hover delay before a real tooltip.
        QHelpEvent hover(QEvent::ToolTip, warning->rect().center(), warning->mapToGlobal(warning->rect().center()));
        QCoreApplication::sendEvent(under, &hover);
        EXPECT_EQ(QToolTip::text(), expected);
        QToolTip::hideText();

        // A click on the triangle opens the task list, which says the same instead of "No issues".
        QTest::mouseClick(warning, Qt::LeftButton, {}, warning->rect().center());
        ASSERT_TRUE(view->isTaskPopoverShown());
        // Fetched again in each case, because the popover was closed at the end of the one before.
        strip::StripPopover* popover = view->taskAnchor()->popover();
        ASSERT_NE(popover, nullptr);
        // The empty-list text must be absent, since it would claim that there are no issues when
        // the request was refused.
        EXPECT_EQ(find<QLabel>(popover, QStringLiteral("jiraTaskListEmpty")), nullptr);
        QLabel* said = find<QLabel>(popover, QStringLiteral("jiraTaskListError"));
        ASSERT_NE(said, nullptr);
        EXPECT_EQ(said->text(), expected);
        ASSERT_TRUE(fitsItsContent(popover));
        // The right edge of the label, translated into the popover's coordinates, must not lie
        // beyond the popover's width.
        EXPECT_LE(said->mapTo(popover, QPoint(said->width(), 0)).x(), popover->width())
            << "the message runs off the popover";
        // Compares the characters and not the pointers. A picture of one case is enough, because
        // the text is the same in all three.
        if (QByteArrayView(c.name) == "a 70 KB page")
            saveJiraScreenshot(popover, QStringLiteral("refused-token-popover"));
        // Closed and settled before the next case, which opens the list again with a click.
        view->setTaskPopoverShown(false);
        settleViews();

        QLabel* onPage = find<QLabel>(&settingsPage, QStringLiteral("jiraLastError"));
        ASSERT_TRUE(visible(onPage));
        EXPECT_EQ(onPage->text(), expected);
        if (QByteArrayView(c.name) == "a 70 KB page") {
            settingsPage.resize(640, 700);
            saveJiraScreenshot(&settingsPage, QStringLiteral("settings-refused-token"));
        }
    }
    saveInBothLooks(host, QStringLiteral("jira-strip-refused-token"));

    // A refresh that works again clears the message everywhere.
    serveBoard({kViewsTodo});
    // The identity route now answers normally again, so this refresh gets past the point where the
    // others were refused.
    ASSERT_TRUE(refreshAndDraw());
    EXPECT_FALSE(visible(find<QLabel>(view, QStringLiteral("jiraWarningSymbol"))));
    EXPECT_FALSE(visible(find<QLabel>(&settingsPage, QStringLiteral("jiraLastError"))));
}

// The issue's key line is small text: in the light look it reads at 4.5:1 wherever the strip stands,
// on the backing the strip paints behind its items over any desktop from black to white (drawn at the
// strength of the dark look, it came to about 2.5:1 on a mid-grey one).
TEST_F(JiraViewsTest, TheKeyLineReadsOnTheLightStrip)
{
    configure();
    serveBoard({kReview});
    JiraMenuBarView* view = makeStripItem();
    host.setLook(false);
    host.show();
    // Not loading is also true before the refresh has begun, so the issues have to be there as
    // well.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.isLoading() && !manager.issues().isEmpty(); }));
    settleViews();
    QLabel* keyLine = find<QLabel>(view, QStringLiteral("jiraIssueKeyLine"));
    ASSERT_TRUE(visible(keyLine));
    const QColor text = keyLine->palette().color(QPalette::WindowText);
    // The backing is computed from a fully transparent colour and the strip's text colour, and it
    // is then laid over each grey below.
    const QColor backing = strip::readableStripFill(QColor(0, 0, 0, 0), host.palette().color(QPalette::WindowText));
    // 21 is the highest contrast ratio there is, black against white, so whatever is measured
    // replaces it.
    double worst = 21;
    // Steps of 5 run from black to white with both ends included, 52 greys in all; the weakest of
    // them decides.
    for (int grey = 0; grey <= 255; grey += 5)
        worst = std::min(worst, strip::contrastRatio(text, strip::colourOver(backing, QColor(grey, grey, grey))));
    EXPECT_GE(worst, 4.5);

    // As drawn: the glyphs' stems on the strip's own light colour.
    const QColor stripColour = strip::stripBackdropColor(false);
    QImage image(keyLine->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(stripColour);
    // Leaving out the window background flag keeps the label from painting its own background over
    // the strip colour the image was filled with.
    keyLine->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // 1 is the lowest ratio, a colour against itself. The strongest pixel is wanted here, because
    // smoothed glyph edges are paler than the text colour itself.
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, strip::contrastRatio(image.pixelColor(x, y), stripColour));
    }
    EXPECT_GE(best, 4.5);
    saveJiraScreenshot(&host, QStringLiteral("strip-key-line-light"));
}

TEST_F(JiraViewsTest, StripItemSizesFollowTheScaleExceptInThePreview)
{
    configure();
    serveBoard({kReview});
    // Refreshed up front so that both views find an issue to draw; the preview never asks for one
    // itself.
    ASSERT_TRUE(refresh());
    // Forgets the requests of that refresh, so the preview can be held to zero.
    site.clearRequests();
    store.setTessarineMenuBarScale(2.0);

    // The row is the side of the square buttons, and the arrow is the size of the icon inside one
    // of them.
    struct Case {
        bool preview;
        int row;
        int arrow;
    };
    // The arrow is the row less 6 at either scale: 26 gives 20 and 52 gives 46, not a doubled 40.
    // The preview goes first, since the strip item may send requests and would spoil its count of
    // zero.
    for (const Case& c : {Case{true, 26, 20}, Case{false, 52, 46}}) {
        SCOPED_TRACE(c.preview ? "preview" : "strip at scale 2");
        // A host for each case, so the first view is gone before the second one appears.
        StripHost strip;
        auto* view = new JiraMenuBarView(manager, store, c.preview);
        strip.hold(view);
        strip.resize(800, 60);
        strip.show();
        // The size is awaited, as the layout may need a turn or more after the item is shown.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->height() == c.row; })) << view->height();
        EXPECT_EQ(find<QAbstractButton>(view, QStringLiteral("jiraIconButton"))->size(), QSize(c.row, c.row));
        EXPECT_EQ(view->forwardControl()->size(), QSize(c.row, c.row));
        EXPECT_EQ(view->forwardControl()->button()->iconSize(), QSize(c.arrow, c.arrow));
        if (c.preview) {
            EXPECT_FALSE(manager.isLoading());
            EXPECT_TRUE(manager.loadingTransitionKeys().isEmpty());
            EXPECT_EQ(site.requestCount(), 0) << "the preview neither refreshes nor loads transitions";
            saveJiraScreenshot(&strip, QStringLiteral("strip-item-preview"));
        } else {
            saveJiraScreenshot(&strip, QStringLiteral("strip-item-scale-2"));
        }
    }
}

TEST_F(JiraViewsTest, TheArrowIgnoresClicksWhileItsIssueMovesOrLoads)
{
    configure();
    serveBoard({kReview});
    ASSERT_TRUE(refresh());
    // Held back so that the arrow can be observed while its issue's transitions are loading.
    site.route("GET", "/rest/api/3/issue/ABC-12/transitions",
               ScriptedResponse::json(transitionsReply({{QStringLiteral("41"), QStringLiteral("Finish"),
                                                         QStringLiteral("Done"), QStringLiteral("done")}}))
                   .after(400ms));
    // The move answers after a while too, so the test sees it under way however its waits poll.
    site.route("POST", "/rest/api/3/issue/ABC-12/transitions", ScriptedResponse::text("", 204).after(400ms));
    StripHost strip;
    // The control stands alone here, without a strip item around it that would load the
    // transitions by itself.
    auto* arrow = new JiraForwardControl(manager, QStringLiteral("ABC-12"));
    strip.hold(arrow);
    strip.show();

    // One click does the whole job: it loads the transitions, which are not known yet, and then
    // moves the issue along the one that is found.
    QTest::mouseClick(arrow->button(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return manager.loadingTransitionKeys().contains(QStringLiteral("ABC-12")); }));
    EXPECT_FALSE(arrow->button()->isEnabled());
    // A second and third click while the first is under way start nothing.
    QTest::mouseClick(arrow->button(), Qt::LeftButton);
    // Aimed at the control itself and not at its button, since the control could react to clicks
    // as well.
    QTest::mouseClick(arrow, Qt::LeftButton, {}, QPoint(2, 2));
    // The load turns into a move without another click, and the arrow has to stay disabled across
    // that change.
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return manager.movingIssueKeys().contains(QStringLiteral("ABC-12")); }));
    EXPECT_FALSE(arrow->button()->isEnabled());
    QTest::mouseClick(arrow->button(), Qt::LeftButton);
    // The clicks made in the meantime would have had to show up as further requests by now, so
    // this is the moment to count.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager.movingIssueKeys().isEmpty(); }));
    // Loads and moves share one path, so they are told apart by method: the POSTs are counted
    // here, and what remains of the total is the loads.
    int posts = 0;
    for (const RecordedRequest& r : site.requestsTo("/rest/api/3/issue/ABC-12/transitions"))
        posts += r.method == "POST";
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(requestsTo("/rest/api/3/issue/ABC-12/transitions") - posts, 1);
    EXPECT_TRUE(arrow->button()->isEnabled());
}

TEST_F(JiraViewsTest, DestinationsPopoverLoadsThenListsTheMovesAhead)
{
    configure();
    serveBoard({kReview});
    ASSERT_TRUE(refresh());
    // The transitions carry no name of their own, only a target. Their category equals that of the
    // issue's present status, and they still have to be listed as moves ahead.
    QList<TransitionJson> six;
    for (int i = 1; i <= 6; ++i)
        six.append(
            {QString::number(i), std::nullopt, QStringLiteral("Stage %1").arg(i), QStringLiteral("indeterminate")});
    site.route("GET", "/rest/api/3/issue/ABC-12/transitions",
               ScriptedResponse::json(transitionsReply(six)).after(200ms));

    StripHost strip;
    auto* arrow = new JiraForwardControl(manager, QStringLiteral("ABC-12"));
    strip.hold(arrow);
    strip.resize(300, 40);
    strip.show();
    // The right button opens the list of destinations, where the left one would load and move.
    QTest::mouseClick(arrow, Qt::RightButton, {}, QPoint(2, 2));
    ASSERT_TRUE(arrow->isTransitionsPopoverShown());
    strip::StripPopover* popover = arrow->anchor()->popover();
    ASSERT_NE(popover, nullptr);
    QPushButton* load = find<QPushButton>(popover, QStringLiteral("jiraLoadTransitions"));
    ASSERT_NE(load, nullptr) << "never loaded: the button to load them";
    load->click();
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return visible(find<QLabel>(popover, QStringLiteral("jiraTransitionsLoading"))); }));
    // The popover's content is replaced when the answer arrives, so the rows are looked up by name
    // at each poll.
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return find<QWidget>(popover, QStringLiteral("jiraTransitionRows")) != nullptr; }));
    // The row's object name ends in the transition's id, which is 1 for the first stage.
    auto* first = find<JiraLabelButton>(popover, QStringLiteral("jiraTransitionRow:1"));
    ASSERT_NE(first, nullptr);
    // The label names the status the issue has now and the one the move leads to.
    EXPECT_EQ(first->labelText(), QStringLiteral("In Progress → Stage 1"));
    ASSERT_TRUE(fitsItsContent(popover));
    const auto* shortList = find<QScrollArea>(popover, QStringLiteral("jiraTransitionScroll"));
    ASSERT_NE(shortList, nullptr);
    // A maximum of 0 means the content fits the visible height completely.
    EXPECT_EQ(shortList->verticalScrollBar()->maximum(), 0) << "six rows need no scrolling";
    const QSize size = popover->contentSize();
    // The popover must stay between 280 and 620 wide and between 56 and 520 high; the task list is
    // held to the same limits.
    EXPECT_GE(size.width(), 280);
    EXPECT_LE(size.width(), 620);
    EXPECT_GE(size.height(), 56);
    EXPECT_LE(size.height(), 520);
    saveJiraScreenshot(popover, QStringLiteral("destinations-popover"));

    // Seven or more scroll inside a list at most 220 high.
    six.append({QStringLiteral("7"), std::nullopt, QStringLiteral("Stage 7"), QStringLiteral("done")});
    serveTransitions("ABC-12", six);
    // Loaded through the manager and not through the popover, which has to follow the change while
    // it is open.
    ASSERT_TRUE(awaitDone([&](auto done) { manager.loadTransitions(QStringLiteral("ABC-12"), done); }));
    // Looked up again, since the list may have been rebuilt for the new transitions.
    auto* scroll = find<QScrollArea>(popover, QStringLiteral("jiraTransitionScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->sizeHint().height(), 220);
    // The hint alone would not prove the limit, because a layout can give a widget more than it
    // asks for.
    EXPECT_LE(scroll->height(), 220);
    ASSERT_TRUE(fitsItsContent(popover));
    saveJiraScreenshot(popover, QStringLiteral("destinations-popover-scrolling"));

    // Choosing one applies it; the popover closes when the move has ended.
    acceptTransitions("ABC-12");
    find<JiraLabelButton>(popover, QStringLiteral("jiraTransitionRow:7"))->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !arrow->isTransitionsPopoverShown(); }));
    // The chosen row's id is what gets sent; as the move has ended, it is the last request on this
    // path.
    EXPECT_EQ(site.requestsTo("/rest/api/3/issue/ABC-12/transitions").last().body, R"({"transition":{"id":"7"}})");
    // Closing drops the popover altogether, so the pointer held above must not be used any more.
    EXPECT_EQ(arrow->anchor()->popover(), nullptr);
}

TEST_F(JiraViewsTest, TaskListGroupsProjectsAndChoosingAnIssueSelectsIt)
{
    configure();
    serveBoard({kOther, kReview, kViewsTodo});
    ASSERT_TRUE(refresh());
    JiraMenuBarView* view = makeStripItem();
    host.show();
    // Showing the item started another refresh, which has to end before the list is opened and
    // measured.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.isLoading(); }));
    find<QAbstractButton>(view, QStringLiteral("jiraTaskButton"))->click();
    ASSERT_TRUE(view->isTaskPopoverShown());
    strip::StripPopover* popover = view->taskAnchor()->popover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(fitsItsContent(popover));

    QStringList projects;
    for (QLabel* key : popover->findChildren<QLabel*>(QStringLiteral("jiraProjectKey")))
        projects.append(key->text());
    // The answer listed the XYZ issue first, so the projects are ordered by key and not by
    // arrival.
    EXPECT_EQ(projects, (QStringList{QStringLiteral("ABC"), QStringLiteral("XYZ")}));
    QStringList columns;
    for (QLabel* title : find<QWidget>(popover, QStringLiteral("jiraProjectGroup:ABC"))
                             ->findChildren<QLabel*>(QStringLiteral("jiraTaskColumnTitle")))
        columns.append(title->text());
    // The issue in progress arrived before the one still to do, yet its column comes second: the
    // order follows the stage of work and not the answer.
    EXPECT_EQ(columns, (QStringList{QStringLiteral("To Do"), QStringLiteral("In Progress")}));
    auto* button = find<JiraLabelButton>(popover, QStringLiteral("jiraTaskButton:ABC-12"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->labelText().startsWith(QStringLiteral("ABC-12 • Make the login")));
    // Two line breaks make three lines.
    EXPECT_LE(button->labelText().count(u'\n'), 2) << "at most three lines";
    EXPECT_TRUE(visible(find<QPushButton>(popover, QStringLiteral("jiraOpenInBrowser"))));
    const QSize size = popover->contentSize();
    EXPECT_TRUE(size.width() >= 280 && size.width() <= 620 && size.height() >= 56 && size.height() <= 520)
        << size.width() << "x" << size.height();
    EXPECT_LT(popover->palette().color(QPalette::Window).lightnessF(), 0.5) << "a dark strip opens a dark popover";
    saveJiraScreenshot(popover, QStringLiteral("task-list-popover"));

    button->click();
    // Checked directly after the click, with no wait: choosing stores the key and closes the list
    // within the same call.
    EXPECT_EQ(jiraSettings::selectedIssueKey.get(store), QStringLiteral("ABC-12"));
    EXPECT_FALSE(view->isTaskPopoverShown());
    EXPECT_EQ(view->taskAnchor()->popover(), nullptr);
    // The strip item takes up the new selection at once as well.
    EXPECT_EQ(find<QLabel>(view, QStringLiteral("jiraIssueKeyLine"))->text(), QStringLiteral("ABC-12 · In Progress"));
}

TEST_F(JiraViewsTest, TaskListStates)
{
    configure();
    struct Case {
        const char* name;
        QList<IssueJson> issues;
        const char* objectName;
        QString text;
        bool openButton;
    };
    IssueJson done = kViewsTodo;
    // The status name stays "To Do" and only the category changes, so an issue counts as done by
    // its category and not by its name.
    done.category = QStringLiteral("done");
    const QList<Case> cases = {
        {"every issue done",
         {done},
         "jiraTaskListAllDone",
         QStringLiteral("No open issues — completed (Done) tasks are hidden."),
         false},
        {"nothing at all", {}, "jiraTaskListEmpty", QStringLiteral("No issues"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveBoard(c.issues);
        ASSERT_TRUE(refresh());
        // New content for each case, built after the refresh, so it shows the manager's state from
        // its first moment.
        JiraTaskListPopoverContent content(manager, store, {});
        QLabel* label = find<QLabel>(&content, QString::fromLatin1(c.objectName));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(find<QPushButton>(&content, QStringLiteral("jiraOpenInBrowser")) != nullptr, c.openButton);
        // The refresh button is there in each of these states, so the user can ask again even with
        // nothing listed.
        EXPECT_NE(find<QPushButton>(&content, QStringLiteral("jiraRefresh")), nullptr);
    }

    // Loading with nothing yet: "Loading…"; with a list already there, the list stays.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(searchReply({kViewsTodo})).after(300ms));
    // The last case left the manager without issues, so the refresh that follows begins with
    // nothing to show.
    JiraTaskListPopoverContent content(manager, store, {});
    manager.refreshJira();
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return find<QLabel>(&content, QStringLiteral("jiraTaskListLoading")) != nullptr; }));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.isLoading(); }));
    // The same slow answer again, but this time the list already holds an issue.
    manager.refreshJira();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager.isLoading(); }));
    EXPECT_EQ(find<QLabel>(&content, QStringLiteral("jiraTaskListLoading")), nullptr);
    // The issue's button must be there while the refresh is still running.
    EXPECT_NE(find<JiraLabelButton>(&content, QStringLiteral("jiraTaskButton:ABC-9")), nullptr);
    // Lets the refresh finish before the content and the fixture are taken down.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.isLoading(); }));
}

// A refresh that brings one issue more, one fewer or one changed keeps the buttons of every other
// issue, and the project boxes and status columns around them, as the objects they were.
TEST_F(JiraViewsTest, TaskListKeepsTheButtonsOfTheIssuesARefreshLeaves)
{
    configure();
    // The same key with another summary, so that the issue counts as changed and not as new.
    IssueJson renamed = kViewsTodo;
    renamed.summary = QStringLiteral("Write the release notes and the upgrade guide");
    const IssueJson added{QStringLiteral("ABC-20"), QStringLiteral("Add a dark theme"), QStringLiteral("To Do"),
                          QStringLiteral("new")};
    // Each step starts from the list that the step before it left. The last member names the issue
    // whose button may be replaced.
    const struct {
        const char* name;
        QList<IssueJson> issues;
        QString changed;
    } steps[] = {
        {"one issue comes", {kOther, kReview, kViewsTodo, added}, {}},
        {"one issue goes", {kReview, kViewsTodo, added}, {}},
        {"one issue changes", {kReview, renamed, added}, kViewsTodo.key},
    };
    serveBoard({kOther, kReview, kViewsTodo});
    ASSERT_TRUE(refresh());
    JiraTaskListPopoverContent content(manager, store, {});
    content.show();
    // A QPointer turns null when its widget is deleted, so the collection from before a refresh
    // can be compared after it without touching a dead button.
    auto buttons = [&] {
        QHash<QString, QPointer<JiraLabelButton>> byKey;
        for (JiraLabelButton* button : content.findChildren<JiraLabelButton*>())
            byKey.insert(button->objectName(), button);
        return byKey;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QHash<QString, QPointer<JiraLabelButton>> before = buttons();
        // Project ABC has issues in each step, so its box must survive all of them; XYZ loses its
        // only issue in the second.
        const QPointer<QWidget> project = find<QWidget>(&content, QStringLiteral("jiraProjectGroup:ABC"));
        const QPointer<QWidget> column = project->findChild<QWidget*>(QStringLiteral("jiraTaskColumn"));
        serveSearch(step.issues);
        ASSERT_TRUE(refresh());
        // Widgets given to deleteLater() are still children until this event is delivered, and
        // would otherwise be counted among the buttons.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QHash<QString, QPointer<JiraLabelButton>> after = buttons();
        // Counts the comparisons really made. The steps give 3, 3 and 2, so the check for at least
        // 2 fails if the loop skips more than it should.
        int kept = 0;
        for (const IssueJson& issue : step.issues) {
            const QString name = QStringLiteral("jiraTaskButton:") + issue.key;
            ASSERT_TRUE(after.value(name)) << issue.key.toStdString();
            // The beginning of the summary is enough to recognise it, since a longer label may
            // contain line breaks.
            EXPECT_TRUE(after.value(name)->labelText().contains(issue.summary.left(20)));
            // A new issue has no earlier button to compare with, and a changed one may get
            // another.
            if (!before.contains(name) || issue.key == step.changed)
                continue;
            // Compares the objects and not their texts: the same button must still be in use.
            EXPECT_EQ(after.value(name), before.value(name)) << issue.key.toStdString() << " made again";
            ++kept;
        }
        EXPECT_GE(kept, 2);
        // The buttons of issues that left must be gone too, so there are exactly as many as there
        // are issues.
        EXPECT_EQ(after.size(), step.issues.size());
        EXPECT_TRUE(project) << "the project box stays";
        EXPECT_TRUE(column) << "the status column stays";
        // Each project's row of columns, kept or new, is laid out whole around the buttons it now holds.
        EXPECT_TRUE(tessarine::testing::waitUntil([&] {
            // Resized at each poll, because the size hint may still change while the layouts
            // settle.
            content.resize(content.sizeHint());
            const auto areas = content.findChildren<JiraFittingScrollArea*>();
            // Scroll areas outside a project box pass unchecked. Inside one, the area must be at
            // least as high as its content asks for, or the columns would be cut off.
            return std::all_of(areas.begin(), areas.end(), [](const JiraFittingScrollArea* area) {
                return !area->parentWidget()->objectName().startsWith(QStringLiteral("jiraProjectGroup:"))
                       || area->height() >= area->widget()->sizeHint().height();
            });
        }));
    }
}

TEST_F(JiraViewsTest, BoardHeaderAndEmptyStates)
{
    {
        // Lives in a block of its own, so the board that was never set up is gone before the
        // settings are filled in.
        JiraWidgetView board(manager, store);
        EXPECT_TRUE(visible(find<QLabel>(&board, QStringLiteral("jiraBoardHelp"))));
        EXPECT_TRUE(visible(find<QLabel>(&board, QStringLiteral("jiraBoardUnconfigured"))));
        EXPECT_FALSE(visible(find<QLabel>(&board, QStringLiteral("jiraBoardCount"))));
        board.show();
        settleViews();
        EXPECT_FALSE(manager.isLoading()) << "not set up: the board asks nothing";
        EXPECT_EQ(site.requestCount(), 0);
    }
    configure();
    IssueJson done = kViewsTodo;
    done.category = QStringLiteral("done");
    IssueJson doneToo = kReview;
    // Done by category while the status name still says "In Progress".
    doneToo.category = QStringLiteral("done");
    struct Case {
        const char* name;
        QByteArray searchBody;
        QString first;
        bool hint;
    };
    // The first case repeats an issue and still expects 3, so loaded entries are counted and not
    // distinct keys. The cases with an empty list differ in the total alone, which selects the
    // message.
    const QList<Case> cases = {
        {"all done", searchReply({done, doneToo, done}),
         QStringLiteral("No open issues — all 3 loaded issues are completed (Done)."), false},
        {"one done", searchReply({done}), QStringLiteral("No open issues — all 1 loaded issue are completed (Done)."),
         false},
        {"total without cards", R"({"issues":[],"total":5})",
         QStringLiteral("Jira reports 5 matches, but no cards loaded—tap Refresh."), true},
        {"one without cards", R"({"issues":[],"total":1})",
         QStringLiteral("Jira reports 1 match, but no cards loaded—tap Refresh."), true},
        {"zero total", R"({"issues":[],"total":0})",
         QStringLiteral("No issues match this query (Jira reports 0 total)."), true},
    };
    serveMyself();
    // One board goes through all the cases, so it also has to replace one empty state by the next.
    JiraWidgetView board(manager, store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(c.searchBody));
        ASSERT_TRUE(refreshAndDraw());
        // Issues that are done do not count as open, whatever the number loaded.
        EXPECT_EQ(find<QLabel>(&board, QStringLiteral("jiraBoardCount"))->text(), QStringLiteral("0 open issues"));
        ASSERT_TRUE(visible(find<QWidget>(&board, QStringLiteral("jiraBoardEmpty"))));
        EXPECT_EQ(find<QLabel>(&board, QStringLiteral("jiraBoardEmptyFirst"))->text(), c.first);
        // The hint belongs to the cases in which nothing was loaded; with issues loaded and all of
        // them done it must be missing.
        EXPECT_EQ(find<QLabel>(&board, QStringLiteral("jiraBoardEmptyHint")) != nullptr, c.hint);
        EXPECT_TRUE(visible(find<QLabel>(&board, QStringLiteral("jiraBoardSignedIn"))));
        EXPECT_EQ(find<QLabel>(&board, QStringLiteral("jiraBoardSignedIn"))->text(),
                  QStringLiteral("Signed in as Ada Lovelace"));
    }

    // A failed refresh: the red line, no signed-in line, an empty board instead of the empty state.
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::text("", 500));
    // The two requests fail with different codes, and the message expected below carries 503: the
    // failure of the identity request is the one reported.
    site.route("GET", "/rest/api/3/myself", ScriptedResponse::text("", 503));
    ASSERT_TRUE(refreshAndDraw());
    EXPECT_EQ(find<QLabel>(&board, QStringLiteral("jiraBoardError"))->text(),
              QStringLiteral("Jira request failed (503)."));
    EXPECT_TRUE(visible(find<QLabel>(&board, QStringLiteral("jiraBoardError"))));
    EXPECT_FALSE(visible(find<QLabel>(&board, QStringLiteral("jiraBoardSignedIn"))));
    EXPECT_FALSE(visible(find<QWidget>(&board, QStringLiteral("jiraBoardEmpty"))));
    // The board area stays visible, so the view is not left with an error line alone.
    EXPECT_TRUE(visible(find<QWidget>(&board, QStringLiteral("jiraBoard"))));

    // First appearance while the first refresh runs: indicator, 0 open issues, a disabled Refresh.
    serveMyself();
    site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(searchReply({kViewsTodo})).after(300ms));
    // The fixture's manager has refreshed several times by now. A first appearance needs one that
    // has never loaded anything, working on the same settings.
    JiraManager fresh(store, http, messages, JiraConnection{}, {});
    JiraWidgetView first(fresh, store);
    first.show();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return fresh.isLoading(); }));
    settleViews();
    // Asked again after settling, so that the checks below are known to see the loading state and
    // not a refresh that has ended.
    EXPECT_TRUE(fresh.isLoading());
    EXPECT_FALSE(find<QPushButton>(&first, QStringLiteral("jiraBoardRefresh"))->isEnabled());
    EXPECT_TRUE(visible(find<QWidget>(&first, QStringLiteral("jiraBoardLoading"))));
    EXPECT_GE(find<QWidget>(&first, QStringLiteral("jiraBoardLoading"))->minimumHeight(), 120);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !fresh.isLoading(); }));
    settleViews();
    // With a single issue the label uses the singular.
    EXPECT_EQ(find<QLabel>(&first, QStringLiteral("jiraBoardCount"))->text(), QStringLiteral("1 open issue"));
    EXPECT_TRUE(find<QPushButton>(&first, QStringLiteral("jiraBoardRefresh"))->isEnabled());
}

TEST_F(JiraViewsTest, BoardColumnsCardsAndDrops)
{
    configure();
    IssueJson second = kViewsTodo;
    // A second issue with the status of ABC-9, so the first column holds two cards and keeps one
    // when the other moves away.
    second.key = QStringLiteral("ABC-10");
    serveBoard({kViewsTodo, kReview, second});
    serveTransitions("ABC-9", {{QStringLiteral("21"), QStringLiteral("Start"), QStringLiteral("In Progress"),
                                QStringLiteral("indeterminate")}});
    // An empty list is an answer too: the preload asks for each card, and without a route it would
    // meet an error.
    serveTransitions("ABC-10", {});
    serveTransitions("ABC-12", {});
    acceptTransitions("ABC-9");
    JiraWidgetView board(manager, store);
    board.resize(720, 420);
    board.show();
    // All three conditions are needed. The issues arrive first, the preload then notes its keys,
    // and its last load must have ended before requests are counted.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return !manager.issues().isEmpty() && board.preloadedKeys().size() == 3
               && manager.loadingTransitionKeys().isEmpty();
    }));

    QStringList titles;
    for (QLabel* title : board.findChildren<QLabel*>(QStringLiteral("jiraColumnTitle")))
        titles.append(title->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("To Do"), QStringLiteral("In Progress")}))
        << "in order of first appearance";
    // The drop area is named after the status whose cards it holds.
    auto* todo = find<JiraBoardDropArea>(&board, QStringLiteral("jiraDropArea:To Do"));
    ASSERT_NE(todo, nullptr);
    EXPECT_EQ(todo->findChildren<JiraBoardCard*>().size(), 2);
    EXPECT_EQ(find<QLabel>(&board, QStringLiteral("jiraBoardCount"))->text(), QStringLiteral("3 open issues"));
    auto* card = find<JiraBoardCard>(&board, QStringLiteral("jiraCard:ABC-12"));
    ASSERT_NE(card, nullptr);
    // Remembers each card except the one to be moved. The pointers turn null if a card is deleted,
    // which the end of the test looks for.
    QList<QPointer<JiraBoardCard>> others;
    for (JiraBoardCard* other : board.findChildren<JiraBoardCard*>()) {
        if (other->issueKey() != QStringLiteral("ABC-9"))
            others.append(other);
    }
    EXPECT_EQ(find<QLabel>(card, QStringLiteral("jiraCardType"))->text(), QStringLiteral("Story"));
    find<QAbstractButton>(card, QStringLiteral("jiraCardOpen"))->click();
    // The address is the configured site followed by the browse path and the issue key.
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://acme.atlassian.net/browse/ABC-12")));
    settleViews();
    saveJiraScreenshot(&board, QStringLiteral("board"));

    // A drop without text is refused; one on the card's own column asks nothing of Jira.
    QMimeData empty;
    EXPECT_FALSE(todo->acceptDrop(&empty));
    // Clears the preload's requests, so a request counted below can come only from the drop.
    site.clearRequests();
    QMimeData own;
    // A dragged card is identified by its issue key, carried as plain text.
    own.setText(QStringLiteral("ABC-9"));
    // The drop is accepted even though nothing has to be done for it.
    EXPECT_TRUE(todo->acceptDrop(&own));
    settleViews();
    EXPECT_TRUE(manager.movingIssueKeys().isEmpty()) << "a drop on its own column moves nothing";
    EXPECT_EQ(site.requestCount(), 0);

    // A drop on another column moves the issue: the card dims and shows the indicator meanwhile.
    IssueJson moved = kViewsTodo;
    // This is the issue as Jira reports it after the move. The board learns the new column from a
    // search, so the answer has to change along with the move.
    moved.status = QStringLiteral("In Progress");
    moved.category = QStringLiteral("indeterminate");
    site.route("POST", "/rest/api/3/search/jql",
               ScriptedResponse::json(searchReply({moved, kReview, second})).after(300ms));
    auto* progress = find<JiraBoardDropArea>(&board, QStringLiteral("jiraDropArea:In Progress"));
    QMimeData drop;
    drop.setText(QStringLiteral("ABC-9"));
    EXPECT_TRUE(progress->acceptDrop(&drop));
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return manager.movingIssueKeys().contains(QStringLiteral("ABC-9")); }));
    JiraBoardCard* dimmed = nullptr;
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        // Looked up at each poll because the card may be replaced while the move runs; the
        // graphics effect is what dims it.
        dimmed = find<JiraBoardCard>(&board, QStringLiteral("jiraCard:ABC-9"));
        return dimmed && dimmed->graphicsEffect();
    }));
    EXPECT_NE(dimmed->graphicsEffect(), nullptr);
    EXPECT_NE(dimmed->findChild<JiraProgressIndicator*>(), nullptr);
    // The indicator takes the place of the arrow, so a second move cannot be started from the
    // card.
    EXPECT_EQ(dimmed->findChild<JiraForwardControl*>(), nullptr);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager.movingIssueKeys().isEmpty(); }));
    // The drop named only a column; transition 21 was chosen because its target status is "In
    // Progress".
    EXPECT_EQ(site.requestsTo("/rest/api/3/issue/ABC-9/transitions").last().body, R"({"transition":{"id":"21"}})");
    // The column must now hold two cards, the one that was there and the one that moved. The area
    // is found anew each time, in case the column was rebuilt.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return find<JiraBoardDropArea>(&board, QStringLiteral("jiraDropArea:In Progress")) != nullptr
               && find<JiraBoardDropArea>(&board, QStringLiteral("jiraDropArea:In Progress"))
                          ->findChildren<JiraBoardCard*>()
                          .size()
                      == 2;
    }));
    // The move remade the moved card alone: the others are the cards they were, in place.
    ASSERT_EQ(others.size(), 2);
    // std::as_const keeps the range loop from detaching the Qt list.
    for (const QPointer<JiraBoardCard>& other : std::as_const(others)) {
        // A null pointer here means the card was deleted and another one made in its place.
        ASSERT_FALSE(other.isNull());
        EXPECT_TRUE(other->isVisible()) << other->issueKey().toStdString();
    }
}

TEST_F(JiraViewsTest, BoardPreloadsTwelveTransitionsOneAtATimeAndOnlyWhenTheKeysChange)
{
    configure();
    // Three more than the twelve that get preloaded, so that the limit has something to cut.
    QList<IssueJson> fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen.append({QStringLiteral("ABC-%1").arg(i), QStringLiteral("Task %1").arg(i), QStringLiteral("To Do"),
                        QStringLiteral("new")});
    serveBoard(fifteen);
    // The highest number of loads seen at once, sampled each time the set of loading keys changes.
    qsizetype mostInFlight = 0;
    QObject::connect(&manager, &JiraManager::loadingTransitionKeysChanged,
                     [&] { mostInFlight = std::max(mostInFlight, manager.loadingTransitionKeys().size()); });
    // One route matched by the end of the path answers for all fifteen issues, each with an empty
    // list.
    site.route([](const RecordedRequest& r) { return r.path().endsWith("/transitions"); },
               [](const RecordedRequest&) { return ScriptedResponse::json(transitionsReply({})); });
    JiraWidgetView board(manager, store);
    board.show();
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return board.preloadedKeys().size() == 12 && manager.loadingTransitionKeys().isEmpty(); }));
    // Leaves time for a further load to begin, which the next check would notice.
    settleViews();
    EXPECT_TRUE(manager.loadingTransitionKeys().isEmpty()) << "a thirteenth load began";
    // An issue with an empty answer still gets its entry, so the size tells how many loads were
    // completed.
    EXPECT_EQ(manager.transitionsByIssue().size(), 12);
    EXPECT_FALSE(manager.transitionsByIssue().contains(QStringLiteral("ABC-13")));
    // One at a time: each load ended before the next began, and the count also shows that the
    // signal was seen at all.
    EXPECT_EQ(mostInFlight, 1);

    // Same keys in the same order: no new preload, although the refresh emptied the transitions.
    site.clearRequests();
    ASSERT_TRUE(refresh());
    settleViews();
    EXPECT_TRUE(manager.loadingTransitionKeys().isEmpty()) << "the same keys began a new preload";
    // The server agrees: the first issue of the list was not asked about again.
    EXPECT_EQ(site.requestsTo("/rest/api/3/issue/ABC-1/transitions").size(), 0);
    // One issue leaves: the preload starts over with the new list.
    fifteen.removeFirst();
    // The list now runs from ABC-2 to ABC-15, so its first twelve end with ABC-13.
    serveSearch(fifteen);
    ASSERT_TRUE(refresh());
    // ABC-13 was beyond the limit before, so a request for it proves that the preload ran again
    // with the shortened list.
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return site.requestsTo("/rest/api/3/issue/ABC-13/transitions").size() == 1; }));
    EXPECT_EQ(board.preloadedKeys().first(), QStringLiteral("ABC-2"));
}

// A service that answers with far more issues or transitions than were asked for: the manager keeps the
// bound, the task list and the board lay out at most that many, and the destinations list reaches every
// transition while making only the rows in view.
TEST_F(JiraViewsTest, AnAnswerOfThousandsOfIssuesIsCountedAndOfTransitionsIsMadeAsItScrolls)
{
    configure();
    constexpr qsizetype kBound = JiraManager::kMaxListedItems;
    // Exactly at the bound, one above it and far above it, so that a limit off by one shows up in
    // the first two.
    const struct {
        int answered;
    } cases[] = {{int(kBound)}, {int(kBound) + 1}, {3000}};
    // Counts by the start of the object name, because the rest of each name is the issue's key or
    // the transition's id.
    const auto named = [](const QWidget& root, const QString& prefix) {
        qsizetype count = 0;
        for (const QWidget* w : root.findChildren<QWidget*>())
            count += w->objectName().startsWith(prefix) ? 1 : 0;
        return count;
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.answered);
        // With fewer answers than the bound all would be shown; here each case comes out at the
        // bound itself.
        const qsizetype shown = std::min<qsizetype>(one.answered, kBound);
        QList<IssueJson> issues;
        QList<TransitionJson> transitions;
        for (int i = 1; i <= one.answered; ++i) {
            issues.append({QStringLiteral("ABC-%1").arg(i), QStringLiteral("Task %1").arg(i),
                           QStringLiteral("In Progress"), QStringLiteral("indeterminate")});
            transitions.append(
                {QString::number(i), std::nullopt, QStringLiteral("Stage %1").arg(i), QStringLiteral("indeterminate")});
        }
        serveBoard(issues);
        // Built once and captured by value, so the handler has its own copy for each request the
        // preload sends.
        const QByteArray reply = transitionsReply(transitions);
        site.route([](const RecordedRequest& r) { return r.path().endsWith("/transitions"); },
                   [reply](const RecordedRequest&) { return ScriptedResponse::json(reply); });
        ASSERT_TRUE(refresh());
        EXPECT_EQ(manager.issues().size(), shown);
        // The total is kept as Jira reported it, even though the list of issues was cut.
        EXPECT_EQ(manager.lastSearchTotal(), one.answered);

        // The list and the board are made within the loop, so each case starts with views that
        // hold nothing from the one before.
        JiraTaskListPopoverContent list(manager, store, {});
        EXPECT_EQ(named(list, QStringLiteral("jiraTaskButton:")), shown);
        JiraWidgetView board(manager, store);
        board.resize(720, 420);
        board.show();
        // Waits until the board's preload is over, so that it does not overlap with the load made
        // below.
        ASSERT_TRUE(tessarine::testing::waitUntil(
            [&] { return !board.preloadedKeys().isEmpty() && manager.loadingTransitionKeys().isEmpty(); }));
        settleViews();
        EXPECT_EQ(board.findChildren<JiraBoardCard*>().size(), shown);

        ASSERT_TRUE(awaitDone([&](auto done) { manager.loadTransitions(QStringLiteral("ABC-1"), done); }));
        // The bound applies to issues and not to transitions: each transition in the answer is
        // kept.
        ASSERT_EQ(manager.transitionsByIssue().value(QStringLiteral("ABC-1")).size(), one.answered);
        JiraForwardTransitionsPopoverContent destinations(QStringLiteral("ABC-1"), manager, {});
        destinations.show();
        settleViews();
        EXPECT_EQ(find<QLabel>(&destinations, QStringLiteral("jiraTransitionsMore")), nullptr)
            << "every way on is listed, none only counted";
        // The rows are made as they come into view, so their number depends on the visible height
        // and not on the answer.
        EXPECT_LE(named(destinations, QStringLiteral("jiraTransitionRow:")), 20) << "only the rows in view are made";
        // The last of them is reached as the user reaches it, by scrolling to the end.
        auto* scroll = find<QScrollArea>(&destinations, QStringLiteral("jiraTransitionScroll"));
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // The rows for the new position are made after the scroll bar has moved, on a later turn.
        settleViews();
        const QList<JiraTransitionItem> forward = manager.forwardTransitions(QStringLiteral("ABC-1"));
        // None is filtered out, since the targets have the same category as the issue's status.
        ASSERT_EQ(forward.size(), one.answered);
        // The row is found by the id of the last transition the manager offers, which ties the end
        // of the list to the end of the data.
        auto* row =
            find<JiraLabelButton>(&destinations, QStringLiteral("jiraTransitionRow:") + forward.last().transitionId);
        ASSERT_NE(row, nullptr) << "the last way on is reached";
        EXPECT_TRUE(row->isVisibleTo(&destinations));
        EXPECT_EQ(row->labelText(), QStringLiteral("In Progress → ") + forward.last().targetStatusName);
        // Counted again at the end of the list: rows that scrolled out of view must not pile up.
        EXPECT_LE(named(destinations, QStringLiteral("jiraTransitionRow:")), 20) << "only the rows in view are made";
    }
}

// Looks the names up in the symbol map without drawing them, and prints the name of one that is
// missing.
TEST(JiraSymbols, TheViewsSymbolsAllDraw)
{
    for (const char* name : {"arrow.forward.circle.fill", "arrow.up.right.square", "exclamationmark.triangle.fill"})
        EXPECT_TRUE(platform::hasSymbol(QString::fromLatin1(name))) << name;
}

} // namespace
} // namespace tessarine::widgets::team::testing
