// The Slack views offscreen against the fake Slack, found through their object names. Pictures of the
// strip item, the quick-message popover and the widget view go to <build>/screenshots/.
#include "SlackTestSupport.h"
#include "TeamViewTestKit.h"

#include "platform/words/PlainText.h"
#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"
#include "widgets/team/SlackConversationRow.h"
#include "widgets/team/SlackMenuBarView.h"
#include "widgets/team/SlackQuickMessagePopoverContent.h"
#include "widgets/team/SlackSettings.h"
#include "widgets/team/SlackMessageField.h"
#include "widgets/team/SlackPresenceStatusDot.h"
#include "widgets/team/SlackWidgetView.h"

#include <QPointer>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace tessarine::widgets::team::testing {
namespace {

void saveScreenshot(QWidget* widget, const QString& name)
{
    saveTeamScreenshot(widget, QStringLiteral("slack-") + name);
}

class SlackViewsTest : public SlackManagerTest {
protected:
    SlackViewsTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    SlackMenuBarView* makeStripItem(bool preview = false)
    {
        auto* view = new SlackMenuBarView(manager, store, preview);
        host.hold(view);
        host.resize(420, 26 * static_cast<int>(view->scale()) + 4);
        host.show();
        return view;
    }
    // Until the refresh the item started has ended, and what it brought is drawn.
    bool settle()
    {
        const bool done =
            tessarine::testing::waitUntil([&] { return !manager.isLoading() && slack.requestCount() > 0; });
        settleViews();
        return done;
    }
    static QStringList menuTexts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        return texts;
    }
    void serveTeam()
    {
        serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 0},
                      {QStringLiteral("C2"), QStringLiteral("design-reviews"), 3},
                      {QStringLiteral("D1"), std::nullopt, 1, true, false, QStringLiteral("U1")},
                      {QStringLiteral("G1"), QStringLiteral("launch-crew"), 0, false, true}});
        serve("users.info", okReply({{QStringLiteral("user"),
                                      QJsonObject{{QStringLiteral("real_name"), QStringLiteral("Ann Lee")}}}}));
    }

    StripHost host;
};

TEST_F(SlackViewsTest, WithoutATokenTheRowIsTheIconThePresenceDotAndTheWordSlack)
{
    store.setSlackUserToken(QStringLiteral("  \n"));
    SlackMenuBarView* view = makeStripItem();
    settleViews();
    EXPECT_FALSE(manager.isLoading()) << "a blank token starts no refresh";
    EXPECT_EQ(slack.requestCount(), 0);
    EXPECT_TRUE(visible(find<QAbstractButton>(view, QStringLiteral("slackOpenButton"))));
    EXPECT_TRUE(visible(find<QAbstractButton>(view, QStringLiteral("slackPresenceButton"))));
    QLabel* word = find<QLabel>(view, QStringLiteral("slackNoTokenLabel"));
    ASSERT_TRUE(visible(word));
    EXPECT_EQ(word->text(), QStringLiteral("Slack"));
    EXPECT_EQ(word->font().pixelSize(), 12);
    EXPECT_FALSE(visible(find<QAbstractButton>(view, QStringLiteral("slackChannelMenuButton"))));
    EXPECT_FALSE(visible(find<QAbstractButton>(view, QStringLiteral("slackSendButton"))));
    EXPECT_EQ(find<QAbstractButton>(view, QStringLiteral("slackOpenButton"))->toolTip(), QStringLiteral("Open Slack"));
    // No token, no presence to vouch for: the dot is neither green nor a ring.
    EXPECT_EQ(find<QAbstractButton>(view, QStringLiteral("slackPresenceButton"))->toolTip(),
              QStringLiteral("Presence unknown"));
    EXPECT_FALSE(view->findChild<SlackPresenceStatusDot*>()->isKnown());

    // Slack is not installed: the open button hands the generic link to the desktop.
    find<QAbstractButton>(view, QStringLiteral("slackOpenButton"))->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("slack://open"))});
    saveScreenshot(&host, QStringLiteral("strip-no-token"));
}

TEST_F(SlackViewsTest, TheRowRefreshesOnAppearingAndOffersTheConversationsUnreadFirst)
{
    signIn();
    serveTeam();
    slack.route("POST", "/api/users.conversations",
                ScriptedResponse::json(compact(conversationsReply(
                                           {{QStringLiteral("C1"), QStringLiteral("general"), 0},
                                            {QStringLiteral("C2"), QStringLiteral("design-reviews"), 3},
                                            {QStringLiteral("D1"), std::nullopt, 1, true, false, QStringLiteral("U1")},
                                            {QStringLiteral("G1"), QStringLiteral("launch-crew"), 0, false, true}})))
                    .after(200ms));
    SlackMenuBarView* view = makeStripItem();
    auto* menuButton = find<QAbstractButton>(view, QStringLiteral("slackChannelMenuButton"));
    auto* send = find<QAbstractButton>(view, QStringLiteral("slackSendButton"));
    QLabel* title = find<QLabel>(view, QStringLiteral("slackChannelTitle"));
    // Before the list arrives: "Channel", nothing to choose, nothing to send to.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager.isLoading(); }));
    EXPECT_EQ(title->text(), QStringLiteral("Channel"));
    EXPECT_FALSE(menuButton->isEnabled());
    EXPECT_FALSE(send->isEnabled());

    ASSERT_TRUE(settle());
    EXPECT_TRUE(menuButton->isEnabled());
    EXPECT_EQ(title->text(), QStringLiteral("Ann Lee")) << "the first of the sorted list became the choice";
    EXPECT_EQ(title->font().pixelSize(), 13);
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(find<QAbstractButton>(view, QStringLiteral("slackOpenButton"))->toolTip(),
              QStringLiteral("Open Slack in the selected channel"));

    menuButton->click();
    EXPECT_EQ(menuTexts(view->channelMenu()),
              (QStringList{QStringLiteral("DM · Ann Lee\t1"), QStringLiteral("# design-reviews\t3"),
                           QStringLiteral("# general"), QStringLiteral("Group · launch-crew")}));
    view->channelMenu()->actions().at(2)->trigger();
    view->channelMenu()->close();
    EXPECT_EQ(slackSettings::selectedChannelId.get(store), QStringLiteral("C1"));
    EXPECT_EQ(title->text(), QStringLiteral("general"));
    saveInBothLooks(host, QStringLiteral("slack-strip"));

    // The open button goes to the chosen conversation through the team's link.
    find<QAbstractButton>(view, QStringLiteral("slackOpenButton"))->click();
    EXPECT_EQ(opened.last().toString(QUrl::FullyEncoded), QStringLiteral("slack://channel?team=T1&id=C1"));
}

// A display name is the user's to choose and can be a pasted paragraph: the channel menu stays a
// menu's width, the name is cut in the middle (its start and end still tell it apart, its start at length
// is in the tooltip) and every unread count stays in its column on the screen.
TEST_F(SlackViewsTest, AVeryLongNameIsCutInTheMiddleAndTheUnreadCountsStay)
{
    signIn();
    const QString longName = QStringLiteral("Ann & the ") + QString(3000, u'o') + QStringLiteral("ps team");
    serve("auth.test", okReply({{QStringLiteral("team_id"), QStringLiteral("T1")},
                                {QStringLiteral("user_id"), QStringLiteral("U0")}}));
    serve("users.conversations",
          conversationsReply({{QStringLiteral("C1"), QStringLiteral("general"), 2},
                              {QStringLiteral("D1"), std::nullopt, 41, true, false, QStringLiteral("U1")}}));
    serve("users.getPresence", okReply({{QStringLiteral("presence"), QStringLiteral("active")}}));
    serve("users.info", okReply({{QStringLiteral("user"), QJsonObject{{QStringLiteral("real_name"), longName}}}}));
    SlackMenuBarView* view = makeStripItem();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        const auto* dm = manager.conversation(QStringLiteral("D1"));
        return dm && dm->displayName == longName;
    }));
    find<QAbstractButton>(view, QStringLiteral("slackChannelMenuButton"))->click();
    QMenu* menu = view->channelMenu();
    const QStringList texts = menuTexts(menu);
    ASSERT_EQ(texts.size(), 2);
    const QString dm = texts.at(0);
    EXPECT_TRUE(dm.startsWith(QStringLiteral("DM · Ann && the oo"))) << dm.toStdString();
    EXPECT_TRUE(dm.contains(QChar(0x2026)));
    EXPECT_TRUE(dm.endsWith(QStringLiteral("ps team\t41"))) << "the end of the name, then its count";
    // The tooltip holds the name's start, as much as any text from outside is laid out.
    EXPECT_EQ(menu->actions().at(0)->toolTip(),
              platform::boundedOutsideText(manager.conversation(QStringLiteral("D1"))->prefixedName()));
    EXPECT_EQ(texts.at(1), QStringLiteral("# general\t2"));

    // Drawn on a small screen, the menu leaves room to spare: the count column is on it.
    menu->ensurePolished();
    EXPECT_LT(menu->sizeHint().width(), 600);
    menu->close();
}

TEST_F(SlackViewsTest, AStoredChoiceThatIsNotLoadedStillSendsAndAFailureShowsTheTriangle)
{
    signIn();
    slackSettings::teamId.set(store, QString());
    slackSettings::selectedChannelId.set(store, QStringLiteral("C-gone"));
    serve("auth.test", failedReply(QStringLiteral("invalid_auth")));
    SlackMenuBarView* view = makeStripItem();
    ASSERT_TRUE(settle());
    EXPECT_EQ(find<QLabel>(view, QStringLiteral("slackChannelTitle"))->text(), QStringLiteral("Channel"));
    EXPECT_TRUE(find<QAbstractButton>(view, QStringLiteral("slackSendButton"))->isEnabled());
    // Nothing is listed, so the menu is disabled; the warning beside it keeps its orange in both looks.
    QLabel* warning = find<QLabel>(view, QStringLiteral("slackWarningSymbol"));
    EXPECT_TRUE(visible(warning));
    EXPECT_FALSE(find<QAbstractButton>(view, QStringLiteral("slackChannelMenuButton"))->isEnabled());
    EXPECT_TRUE(warning->isEnabled());
    // The refused token leaves no presence to show: the dot is grey, not the active green.
    auto* dot = view->findChild<SlackPresenceStatusDot*>();
    EXPECT_FALSE(dot->isKnown());
    EXPECT_EQ(find<QAbstractButton>(view, QStringLiteral("slackPresenceButton"))->toolTip(),
              QStringLiteral("Presence unknown"));
    const QList<QImage> looks = saveInBothLooks(host, QStringLiteral("slack-strip-token-refused"));
    for (const QImage& look : looks) {
        const QRect triangle(warning->mapTo(&host, QPoint(0, 0)), warning->size());
        int orange = 0;
        for (int y = triangle.top(); y <= triangle.bottom(); ++y) {
            for (int x = triangle.left(); x <= triangle.right(); ++x) {
                const QColor c = look.pixelColor(x * look.devicePixelRatio(), y * look.devicePixelRatio());
                // Darker in the light look, where it must stand out from the item's grey.
                orange += c.hsvHue() >= 20 && c.hsvHue() <= 45 && c.hsvSaturationF() > 0.8 && c.valueF() > 0.4 ? 1 : 0;
            }
        }
        // The triangle fills about half its square, less the mark cut out of it.
        EXPECT_GT(orange, triangle.width() * triangle.height() / 8) << "the warning lost its orange";
        const QPoint middle = dot->mapTo(&host, dot->rect().center());
        const QColor centre = look.pixelColor(middle * look.devicePixelRatio());
        EXPECT_NE(centre, SlackPresenceStatusDot::kActiveGreen);
        EXPECT_LT(std::abs(centre.red() - SlackPresenceStatusDot::kUnknownGrey.red()), 24);
    }
    // An empty team id still reads as chosen, but the click opens Slack itself.
    auto* open = find<QAbstractButton>(view, QStringLiteral("slackOpenButton"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open Slack in the selected channel"));
    open->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("slack://open"))});
}

TEST_F(SlackViewsTest, ThePresenceDotChangesOnlyOnceSlackAccepted)
{
    signIn();
    serveAccount({});
    serve("users.setPresence", failedReply(QStringLiteral("missing_scope")));
    SlackMenuBarView* view = makeStripItem();
    ASSERT_TRUE(settle());
    auto* presence = find<QAbstractButton>(view, QStringLiteral("slackPresenceButton"));
    auto* dot = presence->findChild<SlackPresenceStatusDot*>();
    ASSERT_NE(dot, nullptr);
    presence->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager.lastError().has_value(); }));
    EXPECT_FALSE(dot->isAway());

    serve("users.setPresence", okReply());
    presence->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return dot->isAway(); }));
    EXPECT_EQ(presence->toolTip(), QStringLiteral("Away — tap for Active"));
    EXPECT_EQ(callArguments(callsTo("users.setPresence").last()).value(QStringLiteral("presence")),
              QStringLiteral("away"));
    // Hollow while away: the middle of the dot is the strip's dark, not green.
    const QImage picture = dot->grab().toImage();
    EXPECT_NE(picture.pixelColor(picture.width() / 2, picture.height() / 2), SlackPresenceStatusDot::kActiveGreen);
}

TEST_F(SlackViewsTest, ThePreviewIsUnscaledAndAsksNothingWhileTheStripDoublesAtScaleTwo)
{
    signIn();
    serveTeam();
    store.setTessarineMenuBarScale(2.0);
    StripHost previewHost;
    auto* preview = new SlackMenuBarView(manager, store, true);
    previewHost.hold(preview);
    previewHost.show();
    settleViews();
    EXPECT_FALSE(manager.isLoading()) << "the preview starts no refresh";
    EXPECT_EQ(slack.requestCount(), 0);
    EXPECT_EQ(preview->height(), 26);
    EXPECT_EQ(find<QLabel>(preview, QStringLiteral("slackChannelTitle"))->font().pixelSize(), 13);
    EXPECT_EQ(find<QAbstractButton>(preview, QStringLiteral("slackOpenButton"))->width(), 26);

    SlackMenuBarView* view = makeStripItem();
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->height(), 52);
    EXPECT_EQ(find<QLabel>(view, QStringLiteral("slackChannelTitle"))->font().pixelSize(), 26);
    EXPECT_LE(find<QLabel>(view, QStringLiteral("slackChannelTitle"))->width(), 140);
    EXPECT_EQ(view->findChild<SlackPresenceStatusDot*>()->sizeHint(), QSize(16, 16)) << "the dot stays 14 across";
    EXPECT_EQ(find<QAbstractButton>(view, QStringLiteral("slackSendButton"))->width(), 52);
    saveScreenshot(&host, QStringLiteral("strip-scale-2"));
}

TEST_F(SlackViewsTest, TheQuickMessageSendsClosesOnSuccessAndStaysOpenWithTheErrorOnFailure)
{
    signIn();
    serveTeam();
    SlackMenuBarView* view = makeStripItem();
    ASSERT_TRUE(settle());
    auto* send = find<QAbstractButton>(view, QStringLiteral("slackSendButton"));
    send->click();
    ASSERT_TRUE(view->isMessagePopoverShown());
    strip::StripPopover* popover = view->messageAnchor()->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->contentSize(), QSize(300, 200));
    auto* content = popover->findChild<SlackQuickMessagePopoverContent*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(find<QLabel>(content, QStringLiteral("slackQuickMessageHeader"))->text(),
              QStringLiteral("Send to Ann Lee"));
    auto* sendButton = find<QPushButton>(content, QStringLiteral("slackQuickMessageSend"));
    EXPECT_FALSE(sendButton->isEnabled());
    content->field()->setPlainText(QStringLiteral("  \n "));
    EXPECT_FALSE(sendButton->isEnabled()) << "blanks only";

    // A failure keeps the popover and the draft and shows the error under the buttons.
    serve("chat.postMessage", failedReply(QStringLiteral("not_in_channel")));
    content->field()->setPlainText(QStringLiteral("  Ship it?\n"));
    ASSERT_TRUE(sendButton->isEnabled());
    saveScreenshot(popover, QStringLiteral("quick-message"));
    sendButton->click();
    QLabel* error = find<QLabel>(content, QStringLiteral("slackQuickMessageError"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return visible(error); }));
    EXPECT_EQ(error->text(), QStringLiteral("Slack: not_in_channel"));
    EXPECT_EQ(content->field()->toPlainText(), QStringLiteral("  Ship it?\n"));
    EXPECT_EQ(view->messageAnchor()->popover(), popover);
    saveScreenshot(popover, QStringLiteral("quick-message-failed"));

    // Success: posted trimmed, the refresh runs, then the popover closes.
    serve("chat.postMessage", okReply());
    slack.clearRequests();
    sendButton->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !view->isMessagePopoverShown(); }));
    EXPECT_EQ(callArguments(callsTo("chat.postMessage").first()).value(QStringLiteral("text")),
              QStringLiteral("Ship it?"));
    EXPECT_EQ(callArguments(callsTo("chat.postMessage").first()).value(QStringLiteral("channel")),
              QStringLiteral("D1"));
    EXPECT_EQ(callsTo("auth.test").size(), 1) << "closed only after the refresh";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->messageAnchor()->popover() == nullptr; }));

    // Opened again: an empty field, and no channel stored reads "No channel" and sends nothing.
    send->click();
    content = view->messageAnchor()->popover()->findChild<SlackQuickMessagePopoverContent*>();
    EXPECT_TRUE(content->field()->toPlainText().isEmpty());
    slackSettings::selectedChannelId.set(store, std::nullopt);
    EXPECT_EQ(find<QLabel>(content, QStringLiteral("slackQuickMessageHeader"))->text(),
              QStringLiteral("Send to No channel"));
    content->field()->setPlainText(QStringLiteral("hello"));
    slack.clearRequests();
    content->send();
    settleViews();
    EXPECT_FALSE(manager.isLoading());
    EXPECT_EQ(slack.requestCount(), 0);
    find<QPushButton>(content, QStringLiteral("slackQuickMessageCancel"))->click();
    EXPECT_FALSE(view->isMessagePopoverShown());
}

// Return pressed twice on a slow network posts the message once: while it is on its way the popover
// says so, Send is off and the draft cannot change, and a second send is refused by the manager
// itself, whoever asks.
TEST_F(SlackViewsTest, AQuickMessageSentTwiceWhileItIsOnItsWayIsPostedOnce)
{
    SCOPED_TRACE("fired twice: SlackManager::sendMessage");
    signIn();
    serveTeam();
    SlackMenuBarView* view = makeStripItem();
    ASSERT_TRUE(settle());
    find<QAbstractButton>(view, QStringLiteral("slackSendButton"))->click();
    strip::StripPopover* popover = view->messageAnchor()->popover();
    ASSERT_NE(popover, nullptr);
    auto* content = popover->findChild<SlackQuickMessagePopoverContent*>();
    ASSERT_NE(content, nullptr);
    auto* sendButton = find<QPushButton>(content, QStringLiteral("slackQuickMessageSend"));
    const int restingWidth = sendButton->width();

    slack.route("POST", "/api/chat.postMessage", ScriptedResponse::json(compact(okReply())).after(1500ms));
    slack.clearRequests();
    content->field()->setPlainText(QStringLiteral("Ship it"));
    QTest::keyClick(content->field(), Qt::Key_Return);
    EXPECT_TRUE(manager.isSending());
    EXPECT_EQ(sendButton->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_TRUE(content->field()->isReadOnly());
    EXPECT_EQ(sendButton->width(), restingWidth) << "the button under the pointer keeps its place";
    saveScreenshot(popover, QStringLiteral("quick-message-sending"));
    QTest::keyClick(content->field(), Qt::Key_Return);
    content->send();
    std::optional<bool> refused;
    manager.sendMessage(QStringLiteral("D1"), QStringLiteral("Ship it"), [&](bool posted) { refused = posted; });
    EXPECT_EQ(refused, false) << "the manager turns the second send away at once";

    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !view->isMessagePopoverShown(); }));
    EXPECT_EQ(callsTo("chat.postMessage").size(), 1);
    EXPECT_FALSE(manager.isSending());
}

// A change of presence asked for again while the first is on its way is refused, not posted twice.
TEST_F(SlackManagerTest, APresenceChangeAskedForTwiceWhileItRunsIsPostedOnce)
{
    SCOPED_TRACE("fired twice: SlackManager::setPresence");
    signIn();
    slack.route("POST", "/api/users.setPresence", ScriptedResponse::json(compact(okReply())).after(500ms));
    int firstDone = 0;
    int secondDone = 0;
    manager.setPresence(true, [&] { ++firstDone; });
    manager.setPresence(true, [&] { ++secondDone; });
    EXPECT_EQ(secondDone, 1) << "turned away at once";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return firstDone == 1; }));
    EXPECT_EQ(callsTo("users.setPresence").size(), 1);
    EXPECT_TRUE(manager.presenceIsAway());
    ASSERT_TRUE(setPresence(false)) << "the next one runs once the first has ended";
    EXPECT_EQ(callsTo("users.setPresence").size(), 2);
}

TEST_F(SlackViewsTest, TheWidgetViewWithoutATokenShowsTheHintAndKeepsPresenceOnActive)
{
    SlackWidgetView view(manager, store);
    view.resize(460, 520);
    view.show();
    settleViews();
    EXPECT_TRUE(visible(find<QLabel>(&view, QStringLiteral("slackTokenHint"))));
    EXPECT_TRUE(
        find<QLabel>(&view, QStringLiteral("slackTokenHint"))->text().contains(QStringLiteral("(starts with xoxp-).")));
    EXPECT_FALSE(visible(find<QPushButton>(&view, QStringLiteral("slackRefresh"))));
    find<QPushButton>(&view, QStringLiteral("slackPresenceAway"))->click();
    settleViews();
    EXPECT_TRUE(find<QPushButton>(&view, QStringLiteral("slackPresenceActive"))->isChecked());
    EXPECT_EQ(slack.requestCount(), 0);
}

// A service that answers with more conversations than the 100 a refresh asks for: the view lays out the
// first ones and counts the rest.
TEST_F(SlackViewsTest, AnAnswerOfThousandsOfConversationsIsCountedNotLaidOut)
{
    signIn();
    constexpr qsizetype kBound = SlackManager::kMaxListedItems;
    const struct {
        int answered;
        QString more; // empty: no count shown
    } cases[] = {
        {int(kBound), QString()},
        {int(kBound) + 1, QStringLiteral("and 1 more")},
        {3000, QStringLiteral("and %L1 more").arg(3000 - kBound)},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.answered);
        QList<ChannelJson> channels;
        for (int i = 0; i < one.answered; ++i)
            channels.append(ChannelJson(QStringLiteral("C%1").arg(i), QStringLiteral("channel-%1").arg(i)));
        serveAccount(channels);
        ASSERT_TRUE(refresh());
        ASSERT_EQ(manager.conversations().size(), one.answered);
        SlackWidgetView view(manager, store);
        view.resize(460, 560);
        view.show();
        settleViews();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view.findChildren<SlackConversationRow*>().size(), std::min<qsizetype>(one.answered, kBound));
        auto* more = view.findChild<QLabel*>(QStringLiteral("slackConversationsMore"));
        EXPECT_EQ(more != nullptr && more->isVisibleTo(&view), !one.more.isEmpty());
        if (more && !one.more.isEmpty()) {
            EXPECT_EQ(more->text(), one.more);
        }
    }
}

TEST_F(SlackViewsTest, TheWidgetViewListsConversationsAndRepliesFromTheComposer)
{
    signIn();
    serveTeam();
    slack.route("POST", "/api/auth.test",
                ScriptedResponse::json(compact(okReply({{QStringLiteral("team_id"), QStringLiteral("T1")},
                                                        {QStringLiteral("user_id"), QStringLiteral("U0")}})))
                    .after(200ms));
    SlackWidgetView view(manager, store);
    view.resize(460, 560);
    view.show();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return manager.isLoading(); }));
    EXPECT_TRUE(visible(find<QWidget>(&view, QStringLiteral("slackLoadingConversations"))));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(visible(find<QWidget>(&view, QStringLiteral("slackLoadingConversations"))));
    EXPECT_EQ(find<QLabel>(&view, QStringLiteral("slackUnreadSummary"))->text(), QStringLiteral("4 unread messages"));

    QPointer<QWidget> unread = find<QWidget>(&view, QStringLiteral("slackConversationRow:C2"));
    QPointer<QWidget> quiet = find<QWidget>(&view, QStringLiteral("slackConversationRow:C1"));
    ASSERT_TRUE(unread && quiet);
    EXPECT_EQ(find<QLabel>(unread, QStringLiteral("slackUnreadBadge"))->text(), QStringLiteral("3"));
    EXPECT_EQ(find<QLabel>(unread, QStringLiteral("slackConversationName"))->font().weight(), QFont::DemiBold);
    EXPECT_EQ(find<QLabel>(quiet, QStringLiteral("slackNoUnread"))->text(), QStringLiteral("—"));
    EXPECT_EQ(find<QLabel>(quiet, QStringLiteral("slackConversationName"))->font().weight(), QFont::Normal);
    EXPECT_FALSE(visible(find<QWidget>(&view, QStringLiteral("slackReplyComposer"))));

    find<QPushButton>(unread, QStringLiteral("slackOpenConversation"))->click();
    EXPECT_EQ(opened.last().toString(QUrl::FullyEncoded), QStringLiteral("slack://channel?team=T1&id=C2"));

    find<QPushButton>(quiet, QStringLiteral("slackReplyConversation"))->click();
    ASSERT_TRUE(visible(find<QWidget>(&view, QStringLiteral("slackReplyComposer"))));
    EXPECT_EQ(find<QLabel>(&view, QStringLiteral("slackReplyTitle"))->text(), QStringLiteral("Reply to general"));
    view.replyField()->setPlainText(QStringLiteral("draft kept"));
    // Reply on another conversation moves the composer and keeps the text.
    find<QPushButton>(find<QWidget>(&view, QStringLiteral("slackConversationRow:C2")),
                      QStringLiteral("slackReplyConversation"))
        ->click();
    EXPECT_EQ(find<QLabel>(&view, QStringLiteral("slackReplyTitle"))->text(),
              QStringLiteral("Reply to design-reviews"));
    EXPECT_EQ(view.replyField()->toPlainText(), QStringLiteral("draft kept"));
    // Picking a row marks it; every row stays the one it was.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(unread && quiet && unread->isVisible() && quiet->isVisible());
    saveScreenshot(&view, QStringLiteral("widget-view"));

    serve("chat.postMessage", failedReply(QStringLiteral("is_archived")));
    find<QPushButton>(&view, QStringLiteral("slackReplySend"))->click();
    QLabel* error = find<QLabel>(&view, QStringLiteral("slackWidgetError"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return visible(error); }));
    EXPECT_EQ(error->text(), QStringLiteral("Slack: is_archived"));
    EXPECT_EQ(view.replyField()->toPlainText(), QStringLiteral("draft kept"));

    // On its way: Send says so and is off, and Return again posts nothing more.
    slack.route("POST", "/api/chat.postMessage", ScriptedResponse::json(compact(okReply())).after(500ms));
    slack.clearRequests();
    auto* replySend = find<QPushButton>(&view, QStringLiteral("slackReplySend"));
    replySend->click();
    EXPECT_EQ(replySend->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(replySend->isEnabled());
    QTest::keyClick(view.replyField(), Qt::Key_Return);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view.replyField()->toPlainText().isEmpty(); }));
    EXPECT_EQ(callsTo("chat.postMessage").size(), 1);
    EXPECT_EQ(replySend->text(), QStringLiteral("Send"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(visible(find<QWidget>(&view, QStringLiteral("slackReplyComposer")))) << "the composer stays for more";
    EXPECT_EQ(view.selectedId(), QStringLiteral("C2"));
    EXPECT_FALSE(visible(error)) << "the refresh after the post cleared the error";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(unread && quiet) << "a refresh answering the same conversations keeps their rows";
}

TEST_F(SlackViewsTest, TheUnreadSummaryAndTheEmptyListReadAsUsersExpect)
{
    signIn();
    SlackWidgetView view(manager, store);
    view.resize(460, 400);
    const struct {
        QList<ChannelJson> channels;
        QString summary;
    } cases[] = {
        {{}, QStringLiteral("No unreads")},
        {{{QStringLiteral("C1"), QStringLiteral("a"), 1}}, QStringLiteral("1 unread message")},
        {{{QStringLiteral("C1"), QStringLiteral("a"), 1}, {QStringLiteral("C2"), QStringLiteral("b"), 1}},
         QStringLiteral("2 unread messages")},
    };
    for (const auto& c : cases) {
        serveAccount(c.channels);
        ASSERT_TRUE(refresh());
        EXPECT_EQ(view.unreadSummary(), c.summary);
    }
    serveAccount({});
    ASSERT_TRUE(refresh());
    view.show();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(visible(find<QLabel>(&view, QStringLiteral("slackNoConversations"))));
    serve("users.conversations", failedReply(QStringLiteral("ratelimited")));
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(visible(find<QLabel>(&view, QStringLiteral("slackNoConversations")))) << "the error stands alone";
    EXPECT_TRUE(visible(find<QLabel>(&view, QStringLiteral("slackWidgetError"))));
}

} // namespace
} // namespace tessarine::widgets::team::testing
