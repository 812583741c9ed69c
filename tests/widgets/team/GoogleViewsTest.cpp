/*
 * Tests the Google strip item, its popovers and task ticker, the full widget view and the settings
 * page by finding child widgets by object name and comparing their texts, sizes and states. Those
 * names are therefore a contract between the views and these tests. Data comes from the scripted
 * server of the base fixture, usually through loadAccount(), and views follow after settleViews()
 * or a wait. Two kinds of time are at work: server answers arrive in real time, while the ticker's
 * animation moves only when a test advances the fake timer queue.
 */
#include "GoogleTestSupport.h"
#include "TeamViewTestKit.h"

#include "strip/PopoverAnchor.h"
#include "support/FakeTimerQueue.h"
#include "support/LocalZoneGuard.h"
#include "support/WaitUntil.h"
#include "widgets/team/GoogleMenuBarView.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleWorkspacePopoverContent.h"
#include "widgets/team/GoogleWorkspaceSettings.h"
#include "widgets/team/GoogleWorkspaceSettingsPage.h"
#include "widgets/team/GoogleWorkspaceWidgetView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace std::chrono_literals;

namespace tessarine::widgets::team::testing {
namespace {

using GoogleKind = GoogleWorkspacePopoverKind;
using Phase = GoogleTasksTicker::Phase;

// Prefixes the name, so "settings" is saved as "google-settings" and stays apart from pictures of
// other team widgets.
void saveGoogleScreenshot(QWidget* widget, const QString& name)
{
    saveTeamScreenshot(widget, QStringLiteral("google-") + name);
}

// A segment that is not there reads as an empty string, so a comparison fails with a message and
// does not crash on a null button.
struct SegmentTextProbe {
    QAbstractButton* button = nullptr;
    QString text() const { return button ? button->text() : QString(); }
};

class GoogleViewsTest : public GoogleServerTest {
protected:
    // The opener gets default endpoints and not the loopback ones, so expected page addresses
    // carry Google's real hosts. Its callback only collects them; no browser opens.
    GoogleViewsTest() : opener(GoogleEndpoints{}, nullptr, [this](const QUrl& url) { openedPages.append(url); }) {}

    // An assertion in a helper leaves the helper, not the test that called it, and works only
    // because the return type is void. Token and account routes have to be in place before the
    // refresh.
    void loadAccount()
    {
        signIn();
        routeToken();
        routeAccount();
        ASSERT_TRUE(refresh());
        settleViews();
    }

    // The item takes its timers from the fake queue. The preview flag changes behaviour that tests
    // below rely on: a preview ignores the menu bar scale and lets several popovers be marked as
    // shown together.
    GoogleMenuBarView* makeStripItem(StripHost& host, bool preview = false)
    {
        auto* view = new GoogleMenuBarView(manager(), store, opener, preview, nullptr, timers.scheduler());
        host.hold(view);
        host.show();
        return view;
    }
    SegmentTextProbe text(GoogleMenuBarView* view, const char* name) const;

    // Event times are shown in local time, so a fixed zone makes 15:00Z read as 3:00 PM on every
    // machine.
    tessarine::testing::LocalZoneGuard zone{"UTC"};
    tessarine::testing::FakeTimerQueue timers{clock};
    QList<QUrl> openedPages;
    GooglePageOpener opener;
};

// The short name completes the object name: "mail" looks for "googleText_mail".
SegmentTextProbe GoogleViewsTest::text(GoogleMenuBarView* view, const char* name) const
{
    return {find<QAbstractButton>(view, QStringLiteral("googleText_") + QLatin1String(name))};
}

TEST(GoogleStripMeasures, BadgeTextAndInset)
{
    // The rows sit on the edges: 99 is the last count shown as it is and 100 turns into "99+",
    // whose third character needs an inset of 8 in place of 5. Zero, a negative count and a
    // signed-out account give neither badge nor inset.
    const struct {
        qint64 count;
        bool signedIn;
        QString badge;
        double inset1;
    } cases[] = {
        {0, true, QString(), 0},
        {7, true, QStringLiteral("7"), 5},
        {99, true, QStringLiteral("99"), 5},
        {100, true, QStringLiteral("99+"), 8},
        {12, false, QString(), 0},
        {-3, true, QString(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(googleBadgeText(c.count, c.signedIn), c.badge) << c.count;
        EXPECT_DOUBLE_EQ(googleBadgeInset(c.count, c.signedIn, 1.0), c.inset1) << c.count;
    }
    // At scale 2 the icon loses 6 points, not 12: 3 + 46 - 8 + 36 - 12 - 52.
    EXPECT_DOUBLE_EQ(googleBadgeInset(7, true, 2.0), 13);
}

TEST(GoogleStripMeasures, TitlesAreCutAtFifteenCharactersAsSeen)
{
    // Trimming comes before counting: with its outer spaces this title has 18 characters, without
    // them 14, so it is not cut.
    EXPECT_EQ(googleShortenedTitle(QStringLiteral("  fifteen chars!  ")), QStringLiteral("fifteen chars!"));
    EXPECT_EQ(googleShortenedTitle(QStringLiteral("exactly 15 char")), QStringLiteral("exactly 15 char"));
    // Sixteen characters are one too many: the first fifteen stay and the ellipsis comes on top of
    // them.
    EXPECT_EQ(googleShortenedTitle(QStringLiteral("sixteen chars ok")), QStringLiteral("sixteen chars o…"));
    EXPECT_EQ(googleShortenedTitle(QStringLiteral("   ")), QString());
    // Flags and accented letters count once each.
    const QString flags = QString(15, u'x').replace(0, 1, QStringLiteral("🇩🇪")) + QStringLiteral("e\u0301");
    // The flag, fourteen x and the accented e make 16 characters as seen but 20 UTF-16 units. The
    // cut drops just the accented e; counting units would have cut into the x letters.
    EXPECT_EQ(googleShortenedTitle(flags), QStringLiteral("🇩🇪") + QString(14, u'x') + QStringLiteral("…"));
    // A direction override inside a title stays inside it: the ellipsis and whatever the strip shows
    // after the title keep their places.
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E));
    // Nine characters need no cut, yet the title is wrapped in an isolate because it holds an
    // override. The plain titles above come back without one.
    EXPECT_EQ(googleShortenedTitle(QStringLiteral("Fix") + rlo + QStringLiteral("login")),
              fsi + QStringLiteral("Fix") + rlo + QStringLiteral("login") + pdi);
    // The override counts as one of the fifteen, which leaves fourteen for the visible text. The
    // isolate is closed before the ellipsis, so the override cannot move it.
    EXPECT_EQ(googleShortenedTitle(rlo + QStringLiteral("sixteen chars ok")),
              fsi + rlo + QStringLiteral("sixteen chars ") + pdi + QStringLiteral("…"));
}

TEST_F(GoogleViewsTest, StripSegmentsSignedOutAndIn)
{
    StripHost host;
    GoogleMenuBarView* view = makeStripItem(host, true);
    // Signed out, each segment shows its section's name in place of data.
    EXPECT_EQ(text(view, "calendar").text(), QStringLiteral("Calendar"));
    EXPECT_EQ(text(view, "mail").text(), QStringLiteral("Mail"));
    EXPECT_EQ(text(view, "tasks").text(), QStringLiteral("Tasks"));
    EXPECT_TRUE(view->findChildren<QWidget*>(QStringLiteral("googleSegmentBadge")).isEmpty());
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("googleSeparator")).size(), 2);
    EXPECT_FALSE(visible(find<QWidget>(view, QStringLiteral("googleErrorMarker"))));

    loadAccount();
    EXPECT_EQ(text(view, "calendar").text(), QStringLiteral("3:00 PM Standup"));
    // The C locale's short time carries seconds; the strip never shows them.
    QLocale::setDefault(QLocale::c());
    // Asked through the function and not read from the label, so the check does not depend on the
    // view redrawing after a locale change.
    EXPECT_EQ(googleCalendarStripText(manager(), true), QStringLiteral("15:00 Standup"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(text(view, "mail").text(), QStringLiteral("Budget"));
    EXPECT_EQ(text(view, "tasks").text(), QStringLiteral("Write report"));
    QStringList badges;
    for (auto* badge : view->findChildren<QWidget*>(QStringLiteral("googleSegmentBadge")))
        badges.append(badge->toolTip());
    // Only today's event counts; the unread count and the open tasks.
    EXPECT_EQ(badges, QStringList({"1", "7", "2"}));
    EXPECT_EQ(view->height(), 26);
    // The refresh symbol follows the strip's text colour when the look changes: dark on the light strip.
    const QList<QImage> looks = saveInBothLooks(host, QStringLiteral("google-strip"));
    auto* refreshButton = find<QWidget>(view, QStringLiteral("googleRefreshButton"));
    // The pictures are of the whole host, so the button's rectangle is mapped into host
    // coordinates before pixels are read.
    const QRect symbol(refreshButton->mapTo(&host, QPoint(0, 0)), refreshButton->size());
    for (int look = 0; look < 2; ++look) {
        int inked = 0;
        // QRect's bottom and right are the last row and column inside the rectangle, hence the <=
        // in both loops.
        for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
            for (int x = symbol.left(); x <= symbol.right(); ++x) {
                const double lightness = looks.at(look).pixelColor(x, y).lightnessF();
                // Index 0 is the light look, where the symbol must be dark, and index 1 the dark
                // look, where it must be light. Pixels of middle lightness count in neither.
                inked += (look == 0 ? lightness < 0.3 : lightness > 0.7) ? 1 : 0;
            }
        }
        // More than an eighth of the area must be inked: a button of 26 by 26 would need at least
        // 85 of its 676 pixels.
        EXPECT_GT(inked, symbol.width() * symbol.height() / 8) << (look == 0 ? "light look" : "dark look");
    }

    manager().signOut();
    // Read right after signOut with no settling in between, so the strip has to follow within that
    // call. The badges must be gone as objects, not just hidden.
    EXPECT_EQ(text(view, "mail").text(), QStringLiteral("Mail"));
    EXPECT_TRUE(view->findChildren<QWidget*>(QStringLiteral("googleSegmentBadge")).isEmpty());
}

TEST_F(GoogleViewsTest, SeparatorsFollowTheShownSectionsAndStyle)
{
    // Separators stand between shown sections: three sections need two, two need one, and one or
    // none needs none. The last row spells the style in capitals and still expects its separator.
    const struct {
        bool calendar, mail, tasks;
        QString style;
        int separators;
    } cases[] = {
        {true, true, true, QStringLiteral("line"), 2},   {true, false, true, QStringLiteral("bullet"), 1},
        {false, true, false, QStringLiteral("line"), 0}, {false, false, false, QStringLiteral("line"), 0},
        {true, true, false, QStringLiteral("LINE"), 1},
    };
    StripHost host;
    GoogleMenuBarView* view = makeStripItem(host, true);
    for (const auto& c : cases) {
        googleSettings::showCalendar.set(store, c.calendar);
        googleSettings::showMail.set(store, c.mail);
        googleSettings::showTasks.set(store, c.tasks);
        googleSettings::separatorStyle.set(store, c.style);
        settleViews();
        const auto separators = view->findChildren<QWidget*>(QStringLiteral("googleSeparator"));
        int live = 0;
        // Counts direct children that are not hidden themselves, so leftovers of an earlier layout
        // do not matter. The attribute is the widget's own state, whereas isVisible also depends
        // on its parents.
        for (auto* separator : separators)
            live += separator->parent() == view && !separator->testAttribute(Qt::WA_WState_Hidden) ? 1 : 0;
        EXPECT_EQ(live, c.separators) << c.calendar << c.mail << c.tasks;
        // The refresh button stays even with every section switched off.
        EXPECT_TRUE(find<QWidget>(view, QStringLiteral("googleRefreshButton")));
    }
    // Two sections are shown here, so a separator would appear if this switch were ignored.
    googleSettings::separatorsEnabled.set(store, false);
    googleSettings::showCalendar.set(store, true);
    googleSettings::showMail.set(store, true);
    settleViews();
    int live = 0;
    for (auto* separator : view->findChildren<QWidget*>(QStringLiteral("googleSeparator")))
        live += !separator->testAttribute(Qt::WA_WState_Hidden) ? 1 : 0;
    EXPECT_EQ(live, 0);
}

TEST_F(GoogleViewsTest, ScaleTwoDoublesTheItemOutsideThePreview)
{
    loadAccount();
    store.setTessarineMenuBarScale(2.0);
    StripHost host;
    GoogleMenuBarView* view = makeStripItem(host);
    // Twice the 26 of the normal strip; the icon below grows by the same factor.
    EXPECT_EQ(view->height(), 52);
    EXPECT_EQ(find<QWidget>(view, QStringLiteral("googleIcon_mail"))->size(), QSize(52, 52));
    saveGoogleScreenshot(&host, QStringLiteral("strip-scale2"));
    StripHost previewHost;
    GoogleMenuBarView* preview = makeStripItem(previewHost, true);
    EXPECT_EQ(preview->height(), 26);
}

TEST_F(GoogleViewsTest, ErrorMarkerAndOnePopoverAtATime)
{
    loadAccount();
    google.route("GET", "/gmail/v1/users/me/labels/INBOX", ScriptedResponse::text("down", 500));
    // The refresh still ends, though the inbox count now answers 500. The account loaded before
    // shows that a later failure is enough to raise the marker.
    ASSERT_TRUE(refresh());
    StripHost host;
    GoogleMenuBarView* view = makeStripItem(host);
    // Shown on screen, the item starts a refresh of its own; its failure is what the marker shows.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isLoading() && manager().lastError(); }));
    QWidget* marker = find<QWidget>(view, QStringLiteral("googleErrorMarker"));
    EXPECT_TRUE(visible(marker));
    // The marker's tooltip joins the HTTP status and the body of the answer.
    EXPECT_EQ(marker->toolTip(), QStringLiteral("Google API error (500): down"));

    view->togglePopover(GoogleKind::mail);
    EXPECT_TRUE(view->isPopoverShown(GoogleKind::mail));
    // Asserted and not just expected, because the popover is dereferenced on the next lines.
    ASSERT_TRUE(view->anchor(GoogleKind::mail)->popover());
    EXPECT_EQ(view->anchor(GoogleKind::mail)->popover()->contentSize(), QSize(460, 420));
    saveGoogleScreenshot(view->anchor(GoogleKind::mail)->popover()->content(), QStringLiteral("mail-popover"));
    view->togglePopover(GoogleKind::calendar);
    EXPECT_TRUE(view->isPopoverShown(GoogleKind::calendar));
    EXPECT_FALSE(view->isPopoverShown(GoogleKind::mail));
    // The shown flag changes at once, but the popover object goes away later, so its end is waited
    // for.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !view->anchor(GoogleKind::mail)->popover(); }));

    // In the preview the flags leave each other alone.
    StripHost previewHost;
    GoogleMenuBarView* preview = makeStripItem(previewHost, true);
    preview->setPopoverShown(GoogleKind::mail, true);
    preview->setPopoverShown(GoogleKind::tasks, true);
    EXPECT_TRUE(preview->isPopoverShown(GoogleKind::mail));
    EXPECT_TRUE(preview->isPopoverShown(GoogleKind::tasks));
}

TEST_F(GoogleViewsTest, TextClicksOpenTheFirstItems)
{
    loadAccount();
    StripHost host;
    GoogleMenuBarView* view = makeStripItem(host, true);
    view->openFirstEventLink();
    view->openFirstPriorityMail();
    ASSERT_EQ(openedPages.size(), 2);
    // The first event has both a meeting link and a calendar link; the meeting link wins.
    EXPECT_EQ(openedPages[0], QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")));
    // The address is built from the message id, m1, and not taken from the server's answer.
    EXPECT_EQ(openedPages[1].toString(), QStringLiteral("https://mail.google.com/mail/u/0/#inbox/m1"));
    find<QAbstractButton>(view, QStringLiteral("googleIcon_tasks"))->click();
    EXPECT_EQ(openedPages.last(), QUrl(QStringLiteral("https://tasks.google.com")));
}

TEST_F(GoogleViewsTest, TickerPhasesOnTheFakeClock)
{
    loadAccount();
    StripHost host;
    GoogleMenuBarView* view = makeStripItem(host, true);
    GoogleTasksTicker& ticker = view->ticker();
    // Both routes are set before the click: completing sends the PATCH, and the refresh after it
    // must find a list without t1 for "Call Bob" to become the next text.
    google.route("PATCH", "/tasks/v1/lists/L1/tasks/t1", ScriptedResponse::text("", 204));
    google.route("GET", "/tasks/v1/lists/L1/tasks",
                 ScriptedResponse::json(R"({"items":[{"id":"t2","title":"Call Bob"}]})"));

    ticker.completeFirstTask();
    // The completed title is held in the phase itself, so it stays on the strip even after the
    // task has left the manager's list.
    EXPECT_EQ(ticker.phase(), (Phase{Phase::Kind::completed, QStringLiteral("Write report"), 0}));
    EXPECT_TRUE(ticker.isShowingCompletion());
    auto* tasksText = text(view, "tasks").button;
    EXPECT_EQ(tasksText->text(), QStringLiteral("Write report"));
    // A second click while it plays does nothing.
    ticker.completeFirstTask();
    EXPECT_EQ(ticker.completionCounter(), 1);

    // Let the completion and its refresh land (real network), then play the animation on the fake clock.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager().tasks().size() == 1 && !manager().isLoading(); }));
    // One millisecond short of the full second the phase must still hold; the next one ends it.
    timers.advance(999ms);
    EXPECT_EQ(ticker.phase().kind, Phase::Kind::completed);
    timers.advance(1ms);
    EXPECT_EQ(ticker.phase().kind, Phase::Kind::clearing);
    // Clearing starts at the full length, and "Write report" has 12 characters.
    EXPECT_EQ(ticker.clearingIndex(), 12);
    timers.advance(30ms * 4);
    // Four steps of 30 ms take four characters off, which leaves 8 of 12.
    EXPECT_EQ(ticker.displayText(), QStringLiteral("Write re"));
    timers.advance(30ms * 8);
    // Eight more steps bring the count to zero, and typing starts with nothing of the new title
    // shown yet.
    EXPECT_EQ(ticker.phase(), (Phase{Phase::Kind::typing, QStringLiteral("Call Bob"), 0}));
    timers.advance(40ms * 3);
    EXPECT_EQ(ticker.displayText(), QStringLiteral("Cal"));
    EXPECT_FALSE(ticker.isShowingCompletion());
    // Three of the eight characters of "Call Bob" are there; five more steps of 40 ms finish it,
    // and the ticker rests.
    timers.advance(40ms * 5);
    EXPECT_EQ(ticker.phase().kind, Phase::Kind::idle);
    EXPECT_EQ(tasksText->text(), QStringLiteral("Call Bob"));
}

TEST_F(GoogleViewsTest, TickerSkipsTypingWhenNothingIsLeftAndIgnoresCompletingTasks)
{
    loadAccount();
    StripHost host;
    GoogleMenuBarView* view = makeStripItem(host, true);
    GoogleTasksTicker& ticker = view->ticker();
    // The first task already completing (say, from the popover): the click does nothing.
    google.route("PATCH", "/tasks/v1/lists/L1/tasks/t1", ScriptedResponse::text("", 204).after(300ms));
    // Goes past the ticker straight to the manager. The delayed answer keeps t1 in the completing
    // state while the ticker is clicked.
    manager().completeTask(manager().tasks().first());
    ticker.completeFirstTask();
    EXPECT_EQ(ticker.completionCounter(), 0);
    // The ticker ignores a task that is still completing, so the next click has to wait until the
    // set of ids is empty.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager().completingTaskIds().isEmpty(); }));

    google.route("GET", "/tasks/v1/lists/L1/tasks", ScriptedResponse::json(R"({"items":[]})"));
    ticker.completeFirstTask();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager().tasks().isEmpty() && !manager().isLoading(); }));
    // One second of completion and twelve clearing steps add up to 1360 ms. With no next title the
    // ticker goes straight to rest.
    timers.advance(1000ms + 30ms * 12);
    EXPECT_EQ(ticker.phase().kind, Phase::Kind::idle);
    EXPECT_EQ(ticker.displayText(), QString());
}

TEST_F(GoogleViewsTest, PopoverListsEmptyTextsAndCompletingRows)
{
    loadAccount();
    GoogleWorkspacePopoverContent tasks(GoogleKind::tasks, manager(), opener);
    EXPECT_EQ(tasks.findChildren<QAbstractButton*>(QStringLiteral("googleTaskRow")).size(), 2);
    EXPECT_FALSE(find<QLabel>(&tasks, QStringLiteral("googlePopoverEmpty")));
    // Taken before the task is ticked. A QPointer turns null when its row is deleted, which later
    // tells a row made again from one that was kept.
    const QList<QPointer<QAbstractButton>> before = [&] {
        const auto two = tasks.findChildren<QAbstractButton*>(QStringLiteral("googleTaskRow"));
        return QList<QPointer<QAbstractButton>>(two.cbegin(), two.cend());
    }();
    // The answer is held back for 300 ms, so the rows can be looked at while the task is still
    // completing.
    google.route("PATCH", "/tasks/v1/lists/L1/tasks/t1", ScriptedResponse::text("", 204).after(300ms));
    manager().completeTask(manager().tasks().first());
    settleViews();
    // Rows replaced with deleteLater exist until this event is handled; without it they would
    // still be found and their pointers would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto rows = tasks.findChildren<QAbstractButton*>(QStringLiteral("googleTaskRow"));
    // The task being ticked redraws its own row; the other stays the row it was.
    ASSERT_EQ(rows.size(), 2);
    // Unequal null states mean exactly one of the two old rows is gone; both gone or both kept
    // would fail.
    EXPECT_TRUE(before.at(0).isNull() != before.at(1).isNull()) << "one row made again, the other kept";
    int disabled = 0;
    for (auto* row : rows) {
        if (!row->isEnabled()) {
            ++disabled;
            auto* dim = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
            ASSERT_TRUE(dim);
            // A completing row is dimmed as well as disabled.
            EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
        }
    }
    EXPECT_EQ(disabled, 1);
    EXPECT_FALSE(find<QPushButton>(&tasks, QStringLiteral("googlePopoverRefresh"))->isEnabled());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isLoading(); }));

    // A list of nothing but spaces and line breaks counts as no key people.
    googleSettings::keyPeopleEmails.set(store, QStringLiteral(" \n "));
    GoogleWorkspacePopoverContent mail(GoogleKind::mail, manager(), opener);
    EXPECT_EQ(find<QLabel>(&mail, QStringLiteral("googlePopoverTitle"))->text(), QStringLiteral("Unread (Inbox)"));
    googleSettings::keyPeopleEmails.set(store, QStringLiteral("grace@example.com"));
    // The popover is already built, so its title has to follow the setting, not just read it once.
    EXPECT_EQ(find<QLabel>(&mail, QStringLiteral("googlePopoverTitle"))->text(), QStringLiteral("Unread (key people)"));
    mail.findChildren<QAbstractButton*>(QStringLiteral("googleMailRow")).first()->click();
    EXPECT_EQ(openedPages.last().toString(), QStringLiteral("https://mail.google.com/mail/u/0/#inbox/m1"));

    // Signed out, an empty list would read as "nothing due": each popover says where to sign in.
    manager().signOut();
    int settingsOpened = 0;
    for (GoogleKind kind : {GoogleKind::calendar, GoogleKind::mail, GoogleKind::tasks}) {
        GoogleWorkspacePopoverContent signedOut(kind, manager(), opener, nullptr, [&] { ++settingsOpened; });
        EXPECT_EQ(find<QLabel>(&signedOut, QStringLiteral("googlePopoverEmpty"))->text(),
                  QStringLiteral("Sign in with Google in Settings."));
        find<QPushButton>(&signedOut, QStringLiteral("googlePopoverOpenSettings"))->click();
        if (kind == GoogleKind::calendar) {
            signedOut.resize(googlePopoverSize(kind));
            saveGoogleScreenshot(&signedOut, QStringLiteral("popover-signed-out"));
        }
    }
    // One click for each of the three kinds, so every popover's button reached the callback.
    EXPECT_EQ(settingsOpened, 3);
    GoogleWorkspacePopoverContent bare(GoogleKind::mail, manager(), opener);
    EXPECT_FALSE(find<QPushButton>(&bare, QStringLiteral("googlePopoverOpenSettings"))) << "no way there, no button";
}

// A service that answers with far more events or tasks than the 20 a refresh asks for: the popover and
// the full view lay out the first ones and count the rest.
TEST_F(GoogleViewsTest, AnAnswerOfThousandsOfEventsAndTasksIsCountedNotLaidOut)
{
    signIn();
    routeToken();
    routeAccount();
    constexpr int kAnswered = 3000;
    QJsonArray events;
    QJsonArray tasks;
    // The ids and titles differ but the event times are the same, so no event drops out for its
    // date.
    for (int i = 0; i < kAnswered; ++i) {
        events.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("e%1").arg(i)},
                                  {QStringLiteral("summary"), QStringLiteral("Event %1").arg(i)},
                                  {QStringLiteral("start"),
                                   QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2026-01-15T15:00:00Z")}}},
                                  {QStringLiteral("end"),
                                   QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2026-01-15T15:15:00Z")}}}});
        tasks.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("t%1").arg(i)},
                                 {QStringLiteral("title"), QStringLiteral("Task %1").arg(i)}});
    }
    google.route("GET", "/calendar/v3/calendars/primary/events",
                 ScriptedResponse::json(json({{QStringLiteral("items"), events}})));
    google.route("GET", "/tasks/v1/lists/L1/tasks", ScriptedResponse::json(json({{QStringLiteral("items"), tasks}})));
    ASSERT_TRUE(refresh());
    settleViews();

    constexpr qsizetype kBound = GoogleWorkspaceManager::kMaxListedItems;
    // %L1 groups digits by the default locale: with a bound of 100 the text would read "and 2,900
    // more".
    const QString more = QStringLiteral("and %L1 more").arg(kAnswered - kBound);
    // The manager keeps the whole answer; the limit is applied where rows are laid out.
    ASSERT_EQ(manager().upcomingEvents().size(), kAnswered);
    ASSERT_EQ(manager().tasks().size(), kAnswered);
    // Event rows are named differently in the popover and the full view, task rows the same in
    // both, hence two name columns.
    const struct {
        GoogleKind kind;
        QString popoverRow;
        QString viewRow;
    } cases[] = {
        {GoogleKind::calendar, QStringLiteral("googleCalendarRow"), QStringLiteral("googleEventRow")},
        {GoogleKind::tasks, QStringLiteral("googleTaskRow"), QStringLiteral("googleTaskRow")},
    };
    // One full view covers both cases since it holds events and tasks together, whereas a popover
    // shows one kind.
    GoogleWorkspaceWidgetView view(manager(), opener);
    EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("googleMore")).size(), 2) << "events and tasks counted";
    for (const QLabel* label : view.findChildren<QLabel*>(QStringLiteral("googleMore")))
        EXPECT_EQ(label->text(), more);
    for (const auto& one : cases) {
        SCOPED_TRACE(one.popoverRow.toStdString());
        GoogleWorkspacePopoverContent popover(one.kind, manager(), opener);
        EXPECT_EQ(popover.findChildren<QAbstractButton*>(one.popoverRow).size(), kBound);
        const QLabel* count = find<QLabel>(&popover, QStringLiteral("googlePopoverMore"));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->text(), more);
        EXPECT_EQ(view.findChildren<QWidget*>(one.viewRow).size(), kBound);
    }
}

TEST_F(GoogleViewsTest, WidgetViewSectionsAndButtons)
{
    {
        GoogleWorkspaceWidgetView signedOut(manager(), opener);
        EXPECT_TRUE(find<QLabel>(&signedOut, QStringLiteral("googleSignInHint")));
        EXPECT_TRUE(find<QPushButton>(&signedOut, QStringLiteral("googleRefresh")));
    }
    loadAccount();
    GoogleWorkspaceWidgetView view(manager(), opener);
    view.resize(360, 640);
    EXPECT_EQ(find<QLabel>(&view, QStringLiteral("googleAccount"))->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("googleEventRow")).size(), 2);
    // Two events but one join button: the all-day event has no meeting link.
    EXPECT_EQ(view.findChildren<QToolButton*>(QStringLiteral("googleJoinMeet")).size(), 1);
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("googleTaskRow")).size(), 2);
    // Only the first task has a due date, so this label is unambiguous; 20 January 2026 is a
    // Tuesday.
    EXPECT_EQ(find<QLabel>(&view, QStringLiteral("googleTaskDue"))->text(), QStringLiteral("Tue 1/20"));
    saveGoogleScreenshot(&view, QStringLiteral("widget-view"));

    // With all three sections off, their buttons and rows go and an introduction takes their
    // place.
    googleSettings::showMail.set(store, false);
    googleSettings::showCalendar.set(store, false);
    googleSettings::showTasks.set(store, false);
    settleViews();
    EXPECT_FALSE(find<QPushButton>(&view, QStringLiteral("googleOpenGmail")));
    EXPECT_FALSE(find<QPushButton>(&view, QStringLiteral("googleOpenCalendar")));
    EXPECT_TRUE(find<QLabel>(&view, QStringLiteral("googleIntro")));
    EXPECT_TRUE(view.findChildren<QWidget*>(QStringLiteral("googleEventRow")).isEmpty());
}

// A refresh that brings one event, message or task more, one fewer or one changed keeps the rows of
// every other item in the full view as the objects they were.
TEST_F(GoogleViewsTest, WidgetViewKeepsTheRowsOfTheItemsARefreshLeaves)
{
    loadAccount();
    GoogleWorkspaceWidgetView view(manager(), opener);
    auto event = [](const char* id, const char* title) {
        // Both values are filled in by one arg call, so a percent sign in an id or title would not
        // be taken for a placeholder.
        return QStringLiteral(R"({"id":"%1","summary":"%2","start":{"dateTime":"2026-01-15T15:00:00Z"},)"
                              R"("end":{"dateTime":"2026-01-15T15:15:00Z"}})")
            .arg(QLatin1String(id), QLatin1String(title));
    };
    auto task = [](const char* id, const char* title) {
        return QStringLiteral(R"({"id":"%1","title":"%2"})").arg(QLatin1String(id), QLatin1String(title));
    };
    const struct {
        const char* path;
        const char* row;
        const char* title;
        // A std::function lets the two lambdas, which have different types, share one table.
        std::function<QString(const char*, const char*)> item;
    } lists[] = {
        {"/calendar/v3/calendars/primary/events", "googleEventRow", "googleEventTitle", event},
        {"/tasks/v1/lists/L1/tasks", "googleTaskRow", "googleTaskTitle", task},
    };
    const struct {
        const char* name;
        QList<std::pair<const char*, const char*>> items;
        // The id whose row may be made anew in this step; null when each surviving row has to
        // stay.
        const char* changed;
    } steps[] = {
        {"a new list", {{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}}, nullptr},
        {"one item comes", {{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}, {"d", "Delta"}}, nullptr},
        {"one item goes", {{"a", "Alpha"}, {"c", "Gamma"}, {"d", "Delta"}}, nullptr},
        {"one item changes", {{"a", "Alpha"}, {"c", "Gamma, moved"}, {"d", "Delta"}}, "c"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.row);
        auto rows = [&] {
            // Rows are found by the title they show, so titles must be unique within a step.
            QHash<QString, QPointer<QWidget>> byTitle;
            for (QWidget* row : view.findChildren<QWidget*>(QLatin1String(list.row)))
                byTitle.insert(find<QLabel>(row, QLatin1String(list.title))->text(), row);
            return byTitle;
        };
        QHash<QString, QPointer<QWidget>> before;
        // Remembers which title an id had in the step before. Items are matched by id, but the old
        // row can only be looked up by its old title.
        QHash<QString, QString> titleOf;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            QStringList items;
            for (const auto& [id, title] : step.items)
                items.append(list.item(id, title));
            google.route("GET", list.path,
                         ScriptedResponse::json(QStringLiteral(R"({"items":[%1]})").arg(items.join(u',')).toUtf8()));
            ASSERT_TRUE(refresh());
            settleViews();
            // Lets replaced rows really go, so that a title cannot still lead to a row about to be
            // deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QHash<QString, QPointer<QWidget>> after = rows();
            EXPECT_EQ(after.size(), step.items.size());
            int kept = 0;
            for (const auto& [id, title] : step.items) {
                const QString shown = QLatin1String(title);
                ASSERT_TRUE(after.value(shown)) << title;
                const QString was = titleOf.value(QLatin1String(id));
                // Skips items new in this step and the one that changed; a new row is right for
                // those.
                if (was.isEmpty() || !before.contains(was) || (step.changed && qstrcmp(id, step.changed) == 0))
                    continue;
                EXPECT_EQ(after.value(shown), before.value(was)) << title << " made again";
                ++kept;
            }
            if (!before.isEmpty()) {
                // Guards against a loop that skipped everything. The steps after the first keep 3,
                // 3 and 2 rows: a, b, c, then a, c, d, then a and d.
                EXPECT_GE(kept, 2);
            }
            before = after;
            titleOf.clear();
            for (const auto& [id, title] : step.items)
                titleOf.insert(QLatin1String(id), QLatin1String(title));
        }
    }
}

TEST_F(GoogleViewsTest, SettingsPageSignInButtonAndSeparatorPicker)
{
    GoogleWorkspaceSettingsPage page(store, manager(), *defaults);
    // heightForWidth gives -1 when a layout has no such rule, and a fixed height stands in then.
    page.resize(560, page.heightForWidth(560) > 0 ? page.heightForWidth(560) : 1100);
    auto* signIn = find<QPushButton>(&page, QStringLiteral("googleSignIn"));
    EXPECT_FALSE(signIn->isEnabled());
    // An id of spaces alone does not count as one, so the button stays disabled.
    googleSettings::oauthClientId.set(store, QStringLiteral("   "));
    EXPECT_FALSE(signIn->isEnabled());
    QTest::keyClicks(find<QLineEdit>(&page, QStringLiteral("googleClientId")), QStringLiteral("client-1"));
    // The field already showed the three spaces from the store, and typing adds to them. The
    // setting keeps the text as typed; only the button's check looks past the spaces.
    EXPECT_EQ(googleSettings::oauthClientId.get(store), QStringLiteral("   client-1"));
    EXPECT_TRUE(signIn->isEnabled());
    EXPECT_EQ(find<QLineEdit>(&page, QStringLiteral("googleClientSecret"))->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(visible(find<QPushButton>(&page, QStringLiteral("googleSignOut"))));
    EXPECT_FALSE(visible(find<QPushButton>(&page, QStringLiteral("googleCancelSignIn"))));

    // Reports success but never follows the address, so the sign-in stays open until it is
    // cancelled.
    browser = [](const QUrl&) { return true; };
    signIn->click();
    EXPECT_EQ(signIn->text(), QStringLiteral("Signing in…"));
    EXPECT_FALSE(signIn->isEnabled());
    auto* cancel = find<QPushButton>(&page, QStringLiteral("googleCancelSignIn"));
    EXPECT_TRUE(visible(cancel));
    cancel->click();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isSigningIn(); }));
    EXPECT_EQ(signIn->text(), QStringLiteral("Sign in with Google…"));
    // Cancelling is the user's choice and must not show up as an error.
    EXPECT_FALSE(manager().lastError());

    tokens.save(QStringLiteral("RT"));
    manager().signOut();
    tokens.save(QStringLiteral("RT"));
    // The token went straight into its store without a browser, so the signal is sent by hand to
    // make the page look at the sign-in state again.
    emit manager().signedInChanged();
    EXPECT_TRUE(visible(find<QPushButton>(&page, QStringLiteral("googleSignOut"))));

    QWidget* styleRow = find<QWidget>(&page, QStringLiteral("googleSeparatorStyle"));
    googleSettings::separatorStyle.set(store, QStringLiteral("bullet"));
    // The picker is checked both ways: here a change in the store reaches the button, and further
    // down a click on a button reaches the store.
    EXPECT_TRUE(find<QPushButton>(&page, QStringLiteral("googleSeparator_bullet"))->isChecked());
    googleSettings::separatorsEnabled.set(store, false);
    EXPECT_FALSE(visible(styleRow));
    googleSettings::separatorsEnabled.set(store, true);
    EXPECT_TRUE(visible(styleRow));
    find<QPushButton>(&page, QStringLiteral("googleSeparator_space"))->click();
    EXPECT_EQ(googleSettings::separatorStyle.get(store), QStringLiteral("space"));
    // The secrets are in a working in-memory store here, so the page has no reason to warn.
    EXPECT_FALSE(visible(find<QLabel>(&page, QStringLiteral("googleSecretNotice"))));
    // The key-people field starts at three lines, not at whatever room the page has.
    auto* keyPeople = find<QWidget>(&page, QStringLiteral("googleKeyPeople"));
    // Six line heights leave room for frame and margins around the text, while a field stretched
    // over the page would exceed them.
    EXPECT_LT(keyPeople->height(), 6 * keyPeople->fontMetrics().lineSpacing());
    saveGoogleScreenshot(&page, QStringLiteral("settings"));
}

} // namespace
} // namespace tessarine::widgets::team::testing
