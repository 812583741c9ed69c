// The Slack manager against a fake Slack: refresh steps and their failures, names, order, selection,
// presence, sending, opening, and the periodic refresh on a fake clock.
#include "SlackTestSupport.h"
#include "support/WaitUntil.h"
#include "widgets/team/SlackSettings.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace tessarine::widgets::team::testing {
namespace {

using Kind = SlackConversationItem::Kind;

TEST(SlackConversationOrder, UnreadFirstThenByNameWithoutRegardToCase)
{
    // The default locale is process-wide. Setting it keeps an order that depends on it the same on
    // every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QList<SlackConversationItem> items{{QStringLiteral("1"), QStringLiteral("alpha"), Kind::channel, 0},
                                       {QStringLiteral("2"), QStringLiteral("Beta"), Kind::channel, 3},
                                       {QStringLiteral("3"), QStringLiteral("gamma"), Kind::channel, 0},
                                       {QStringLiteral("4"), QStringLiteral("Delta"), Kind::dm, 40},
                                       {QStringLiteral("5"), QStringLiteral("Zeta"), Kind::mpim, 1},
                                       {QStringLiteral("6"), QStringLiteral("aardvark"), Kind::channel, -2}};
    // The input mixes read and unread rows, and -2 stands for a count below zero, which has to
    // sort as read.
    sortSlackConversations(items);
    QStringList order;
    for (const auto& item : items)
        order.append(item.displayName);
    // Having unread messages matters but their number does not: Beta with 3 comes before Delta
    // with 40, and Zeta with 1 is last of the unread. The read ones follow by name, aardvark with
    // its -2 among them.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Zeta"),
                                  QStringLiteral("aardvark"), QStringLiteral("alpha"), QStringLiteral("gamma")}));
}

TEST(SlackConversationLabels, EachKindHasItsPrefix)
{
    EXPECT_EQ(SlackConversationItem({QStringLiteral("C"), QStringLiteral("general"), Kind::channel, 0}).prefixedName(),
              QStringLiteral("# general"));
    // Compared as UTF-8 bytes, so the separator is spelled out whatever encoding the source file
    // is read in.
    EXPECT_EQ(SlackConversationItem({QStringLiteral("D"), QStringLiteral("Ann"), Kind::dm, 0}).prefixedName().toUtf8(),
              QByteArray("DM \xC2\xB7 Ann"));
    EXPECT_EQ(
        SlackConversationItem({QStringLiteral("G"), QStringLiteral("ops"), Kind::mpim, 0}).prefixedName().toUtf8(),
        QByteArray("Group \xC2\xB7 ops"));
    // An empty name still gets its prefix, trailing space included.
    EXPECT_EQ(SlackConversationItem({QStringLiteral("G"), QString(), Kind::channel, 0}).prefixedName(),
              QStringLiteral("# "));
}

TEST_F(SlackManagerTest, ABlankTokenSendsNothingAndEmptiesTheListButKeepsPresence)
{
    // The first refresh gives the manager a row, a count of 2 and an away presence. Without it the
    // checks below could not tell emptied from never filled.
    serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 2}}, QStringLiteral("away"));
    signIn();
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(manager.presenceIsAway());
    ASSERT_EQ(manager.conversations().size(), 1);
    // From here on the request count covers only the refresh with the blank token.
    slack.clearRequests();

    // A token of nothing but whitespace counts as no token. The refresh still has to end, with no
    // error.
    store.setSlackUserToken(QStringLiteral(" \n\t "));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(slack.requestCount(), 0);
    EXPECT_TRUE(manager.conversations().isEmpty());
    EXPECT_EQ(manager.totalUnread(), 0);
    EXPECT_FALSE(manager.lastError().has_value());
    EXPECT_FALSE(manager.cachedAuthUserId().has_value());
    // Only the away value outlives the token. Whether presence is known at all is a separate
    // question, which the presence test checks with presenceIsKnown().
    EXPECT_TRUE(manager.presenceIsAway());
    EXPECT_FALSE(manager.isLoading());
}

TEST_F(SlackManagerTest, ARefreshListsNamesSortsCountsAndStoresTeamAndSelection)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The rows cover the ways a name is found: D1 has none and takes its partner's, G1 is a group
    // without one and reads "Group DM", and C9 has an empty one and falls back to its id.
    serveAccount({{QStringLiteral("C1"), QStringLiteral("random"), 3},
                  {QStringLiteral("C2"), QStringLiteral("beta"), 0},
                  {QStringLiteral("D1"), std::nullopt, 5, true, false, QStringLiteral("U1")},
                  {QStringLiteral("C3"), QStringLiteral("Alpha"), -4},
                  {QStringLiteral("G1"), std::nullopt, 0, false, true},
                  {QStringLiteral("G2"), QStringLiteral("mpdm-ops"), 0, false, true},
                  {QStringLiteral("C9"), QString(), 0}});
    // An empty real_name is passed over for name, so D1 shows as jdoe.
    serve("users.info",
          okReply({{QStringLiteral("user"), QJsonObject{{QStringLiteral("real_name"), QString()},
                                                        {QStringLiteral("name"), QStringLiteral("jdoe")}}}}));
    signIn(QStringLiteral("  xoxp-padded\n"));
    // Attached before the refresh so that both changes are counted, one to loading and one back.
    QSignalSpy loading(&manager, &SlackManager::isLoadingChanged);
    ASSERT_TRUE(refresh());

    // jdoe with 5 and random with 3 are unread and come first, ordered by name. The rest follow by
    // name without regard to case, so Alpha precedes beta, and its -4 does not count as unread.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("jdoe"), QStringLiteral("random"), QStringLiteral("Alpha"),
                                    QStringLiteral("beta"), QStringLiteral("C9"), QStringLiteral("Group DM"),
                                    QStringLiteral("mpdm-ops")}));
    EXPECT_EQ(manager.conversations().first().kind, Kind::dm);
    // The row keeps the negative count as Slack sent it, but the total leaves it out: 3 + 5 = 8,
    // where a plain sum would give 4.
    EXPECT_EQ(manager.conversations().at(2).unreadCount, -4);
    EXPECT_EQ(manager.totalUnread(), 8);
    EXPECT_EQ(slackSettings::teamId.get(store), QStringLiteral("T1"));
    // Nothing was chosen before, so the first row of the sorted list is stored, not the first one
    // Slack listed.
    EXPECT_EQ(slackSettings::selectedChannelId.get(store), QStringLiteral("D1"));
    EXPECT_EQ(manager.cachedAuthUserId(), QStringLiteral("U0"));
    EXPECT_FALSE(manager.presenceIsAway());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(manager.isLoading());
    EXPECT_FALSE(manager.lastError().has_value());

    // The trimmed token is what goes out; identity, list, one name, presence, in that order.
    QStringList methods;
    for (const RecordedRequest& request : slack.requests()) {
        // Dropping five characters removes "/api/" and leaves the method's name.
        methods.append(QString::fromUtf8(request.path().mid(5)));
        EXPECT_EQ(request.header("Authorization"), "Bearer xoxp-padded");
    }
    EXPECT_EQ(methods, (QStringList{QStringLiteral("auth.test"), QStringLiteral("users.conversations"),
                                    QStringLiteral("users.info"), QStringLiteral("users.getPresence")}));
    // The name lookup asks for the partner's id, while presence asks for the user's own, which
    // auth.test returned.
    EXPECT_EQ(callArguments(callsTo("users.info").first()).value(QStringLiteral("user")), QStringLiteral("U1"));
    EXPECT_EQ(callArguments(callsTo("users.getPresence").first()).value(QStringLiteral("user")), QStringLiteral("U0"));
    const auto listArguments = callArguments(callsTo("users.conversations").first());
    EXPECT_EQ(listArguments.value(QStringLiteral("types")), QStringLiteral("public_channel,private_channel,im,mpim"));
    EXPECT_EQ(listArguments.value(QStringLiteral("include_unread_counts")), QStringLiteral("true"));
    EXPECT_EQ(listArguments.value(QStringLiteral("exclude_archived")), QStringLiteral("true"));
    EXPECT_EQ(listArguments.value(QStringLiteral("limit")), QStringLiteral("100"));
}

TEST_F(SlackManagerTest, PartnerNamesAreLookedUpOneAfterAnotherAndCachedUnlessTheLookupFailed)
{
    serveAccount({{QStringLiteral("D1"), std::nullopt, 0, true, false, QStringLiteral("U1")},
                  {QStringLiteral("D2"), std::nullopt, 0, true, false, QStringLiteral("U2")},
                  {QStringLiteral("D3"), std::nullopt, 0, true, false, QStringLiteral("U3")},
                  {QStringLiteral("D4"), std::nullopt, 0, true, false, QStringLiteral("U4")}});
    // Each user gets a different answer: a usable name, two empty names, a refusal, and a user
    // that is not an object. Only the first is slow.
    slack.route("POST", "/api/users.info", [](const RecordedRequest& request) {
        const QString user = callArguments(request).value(QStringLiteral("user"));
        QJsonObject reply;
        if (user == u"U1")
            reply =
                okReply({{QStringLiteral("user"), QJsonObject{{QStringLiteral("real_name"), QStringLiteral("Ann Lee")},
                                                              {QStringLiteral("name"), QStringLiteral("ann")}}}});
        else if (user == u"U2")
            reply = okReply({{QStringLiteral("user"), QJsonObject{{QStringLiteral("real_name"), QString()},
                                                                  {QStringLiteral("name"), QString()}}}});
        else if (user == u"U3")
            reply = failedReply(QStringLiteral("user_not_found"));
        else
            reply = okReply({{QStringLiteral("user"), QStringLiteral("not an object")}});
        return ScriptedResponse::json(compact(reply)).after(user == u"U1" ? 100ms : 0ms);
    });
    signIn();
    ASSERT_TRUE(refresh());
    // U2, U3 and U4 all show their id, but for different reasons, and the cache below tells those
    // apart.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("U2"), QStringLiteral("U3"),
                                    QStringLiteral("U4")}));
    QStringList asked;
    for (const RecordedRequest& request : callsTo("users.info"))
        asked.append(callArguments(request).value(QStringLiteral("user")));
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3"), QStringLiteral("U4")}))
        << "one at a time, in list order, although the first answer was slow";
    // U2 was answered properly, so its id is cached as its name. U3 failed and U4 was malformed,
    // so neither is stored and both are asked again later.
    EXPECT_EQ(manager.userNameCache(), (QHash<QString, QString>{{QStringLiteral("U1"), QStringLiteral("Ann Lee")},
                                                                {QStringLiteral("U2"), QStringLiteral("U2")}}));
    EXPECT_FALSE(manager.lastError().has_value()) << "a failed name lookup is not the refresh's failure";

    // The next refresh asks only for the names that were not cached.
    slack.clearRequests();
    ASSERT_TRUE(refresh());
    asked.clear();
    for (const RecordedRequest& request : callsTo("users.info"))
        asked.append(callArguments(request).value(QStringLiteral("user")));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("U3"), QStringLiteral("U4")}));
}

TEST_F(SlackManagerTest, AFailureAtEachStepEndsTheRefreshThereAndKeepsWhatEarlierStepsSet)
{
    serveAccount(
        {{QStringLiteral("C1"), QStringLiteral("general"), 1}, {QStringLiteral("C2"), QStringLiteral("dev"), 0}});
    signIn();
    ASSERT_TRUE(refresh());
    // The list that the two steps failing before or at the listing have to leave untouched.
    const auto before = manager.conversations();
    ASSERT_EQ(before.size(), 2);

    // One way for a refresh to fail: the method that answers badly, its reply and HTTP status, and
    // what the manager has to show afterwards. keepsOldList is false once the failing step comes
    // after the list, since the new list is then already in place.
    struct Step {
        QByteArray method;
        QJsonObject reply;
        int status;
        QString error;
        bool keepsOldList;
        // A refused token has no presence to show; a failed list leaves the one Slack last told.
        bool presenceKnown;
    };
    // The cases follow the order of the refresh. The last one answers with status 500 and a JSON
    // body, and the error Slack names in the body is still what gets reported.
    const Step steps[] = {
        {"auth.test", failedReply(QStringLiteral("invalid_auth")), 200,
         QStringLiteral("Slack rejected the token (invalid_auth). Generate a new user token or reconnect the app."),
         true, false},
        {"users.conversations", failedReply(QStringLiteral("not_allowed_token_type")), 200,
         QStringLiteral("This token can’t list your conversations. Use a User OAuth token (xoxp-) from Slack → OAuth & "
                        "Permissions, not a bot token (xoxb-)."),
         true, true},
        {"users.getPresence", failedReply(QStringLiteral("missing_scope")), 500,
         QStringLiteral(
             "Slack: missing_scope — reinstall the app to your workspace after adding all required scopes in "
             "api.slack.com."),
         false, false},
    };
    for (const Step& step : steps) {
        // The order matters: serveAccount() makes the steps succeed, with a new list, and serve()
        // then replaces the one that should fail. The other way round, the failure would be
        // overwritten.
        serveAccount({{QStringLiteral("C3"), QStringLiteral("new"), 0}});
        serve(step.method, step.reply, step.status);
        slack.clearRequests();
        // A true result says that the refresh ended, not that it succeeded. The failure shows in
        // lastError().
        ASSERT_TRUE(refresh()) << step.method.constData();
        EXPECT_EQ(manager.lastError(), step.error) << step.method.constData();
        EXPECT_EQ(manager.presenceIsKnown(), step.presenceKnown) << step.method.constData();
        EXPECT_FALSE(manager.isLoading());
        if (step.keepsOldList) {
            EXPECT_EQ(manager.conversations(), before) << step.method.constData();
            EXPECT_EQ(slackSettings::selectedChannelId.get(store), QStringLiteral("C1"));
        } else {
            // Presence comes after the list, so its failure leaves the new conversations showing.
            EXPECT_EQ(names(), QStringList{QStringLiteral("new")}) << step.method.constData();
        }
        // Nothing after the failing step goes out.
        EXPECT_EQ(slack.lastRequest().path(), "/api/" + step.method);
        // Put the earlier list back for the next step.
        serveAccount(
            {{QStringLiteral("C1"), QStringLiteral("general"), 1}, {QStringLiteral("C2"), QStringLiteral("dev"), 0}});
        ASSERT_TRUE(refresh());
        // A step may have stored another choice, as the last one does with C3. Each round starts
        // from C1.
        slackSettings::selectedChannelId.set(store, QStringLiteral("C1"));
    }
}

TEST_F(SlackManagerTest, AServerThatIsDownLeavesItsTextAndTheLastList)
{
    serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 2}});
    signIn();
    ASSERT_TRUE(refresh());
    // The text for a connection without an answer is not fixed here, so the test asks only that
    // there is one. The list and its count of 2 stay.
    slack.route("POST", "/api/auth.test", ScriptedResponse::noAnswer());
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(manager.lastError().has_value());
    EXPECT_FALSE(manager.lastError()->isEmpty());
    EXPECT_EQ(names(), QStringList{QStringLiteral("general")});
    EXPECT_EQ(manager.totalUnread(), 2);

    // A reply that is no JSON at all reads as the platform says it.
    slack.route("POST", "/api/auth.test", ScriptedResponse::text("<html>oops</html>", 502));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(manager.lastError(), QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    // This reply parses as JSON but is an array rather than an object, which gives a different
    // message from text that does not parse.
    slack.route("POST", "/api/auth.test", ScriptedResponse::json("[]"));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(manager.lastError(), QStringLiteral("Invalid Slack response."));
    EXPECT_EQ(names(), QStringList{QStringLiteral("general")});
}

TEST_F(SlackManagerTest, TheStoredChoiceIsKeptReplacedOrClearedAsTheListChanges)
{
    signIn();
    serveAccount(
        {{QStringLiteral("C1"), QStringLiteral("zeta"), 0}, {QStringLiteral("C2"), QStringLiteral("alpha"), 0}});
    // C1 is named zeta and sorts after alpha. If it is still chosen after the refresh it was kept,
    // not picked again as the first row.
    slackSettings::selectedChannelId.set(store, QStringLiteral("C1"));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(slackSettings::selectedChannelId.get(store), QStringLiteral("C1")) << "still listed: kept";

    // An id that is not in the list is replaced by the first sorted row: alpha, which is C2,
    // although C1 was listed first.
    slackSettings::selectedChannelId.set(store, QStringLiteral("gone"));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(slackSettings::selectedChannelId.get(store), QStringLiteral("C2"))
        << "no longer listed: the first of the sorted list";

    // A reply without "channels" empties the list but keeps the choice for when it comes back.
    serve("users.conversations", okReply());
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(manager.conversations().isEmpty());
    EXPECT_EQ(slackSettings::selectedChannelId.get(store), QStringLiteral("C2"));
    // One for each of the three refreshes so far. A missing list does not stop the step after it.
    EXPECT_EQ(callsTo("users.getPresence").size(), 3) << "presence is still asked for";

    // Here "channels" is present but empty, unlike the reply above that lacked it, and only this
    // clears the choice.
    serve("users.conversations", conversationsReply({}));
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(slackSettings::selectedChannelId.get(store).has_value()) << "an empty list clears it";
    // The key itself is removed, rather than an empty id being stored under it.
    EXPECT_FALSE(defaults->contains(QStringLiteral("slack.selectedChannelId")));
}

TEST_F(SlackManagerTest, PresenceFollowsSlackAndIsAskedOnlyWithAKnownUser)
{
    EXPECT_FALSE(manager.presenceIsKnown()) << "nothing told yet";
    signIn();
    // An account without conversations is enough here, as presence does not depend on the list.
    serveAccount({}, QStringLiteral("away"));
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(manager.presenceIsAway());
    EXPECT_TRUE(manager.presenceIsKnown());

    // No user id from auth.test: presence is not asked and keeps its value.
    serve("auth.test", okReply({{QStringLiteral("team_id"), QStringLiteral("T1")}}));
    slack.clearRequests();
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(callsTo("users.getPresence").isEmpty());
    EXPECT_TRUE(manager.presenceIsAway());
    EXPECT_FALSE(manager.cachedAuthUserId().has_value());

    // A reply without "presence" means active.
    serveAccount({});
    serve("users.getPresence", okReply());
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(manager.presenceIsAway());

    // Setting presence changes the dot only once Slack accepted it.
    serve("users.setPresence", okReply());
    // True is sent as "away" and false as "auto", not as "active", the word used in a presence
    // reply.
    ASSERT_TRUE(setPresence(true));
    EXPECT_TRUE(manager.presenceIsAway());
    EXPECT_EQ(callArguments(callsTo("users.setPresence").last()).value(QStringLiteral("presence")),
              QStringLiteral("away"));
    ASSERT_TRUE(setPresence(false));
    EXPECT_FALSE(manager.presenceIsAway());
    EXPECT_EQ(callArguments(callsTo("users.setPresence").last()).value(QStringLiteral("presence")),
              QStringLiteral("auto"));
    // The refused change leaves the dot at active, the last value Slack accepted, and the error is
    // kept for display.
    serve("users.setPresence", failedReply(QStringLiteral("missing_scope")));
    ASSERT_TRUE(setPresence(true));
    EXPECT_FALSE(manager.presenceIsAway());
    EXPECT_TRUE(manager.lastError()->startsWith(QStringLiteral("Slack: missing_scope")));

    // Without a token nothing is sent, and there is no presence to show.
    store.setSlackUserToken(QString());
    slack.clearRequests();
    // Without a token the call still has to end, or whoever waits for it would wait on.
    ASSERT_TRUE(setPresence(true));
    EXPECT_EQ(slack.requestCount(), 0);
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(manager.presenceIsKnown());
}

TEST_F(SlackManagerTest, SendingPostsTheTrimmedTextThenRefreshesBeforeItReports)
{
    signIn();
    serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 0}});
    serve("chat.postMessage", okReply());
    // Text that is blank once trimmed is refused before any request, and reported as not posted.
    EXPECT_EQ(send(QStringLiteral("C1"), QStringLiteral(" \n \t")), false);
    EXPECT_EQ(slack.requestCount(), 0);

    // Only the text is trimmed. The channel id goes out as given, leading space and all.
    EXPECT_EQ(send(QStringLiteral(" C1"), QStringLiteral("\n  hello there  \n")), true);
    ASSERT_EQ(callsTo("chat.postMessage").size(), 1);
    const auto arguments = callArguments(callsTo("chat.postMessage").first());
    EXPECT_EQ(arguments.value(QStringLiteral("channel")), QStringLiteral(" C1"));
    EXPECT_EQ(arguments.value(QStringLiteral("text")), QStringLiteral("hello there"));
    // Presence is a refresh's last step, so finding it as the latest request means the whole
    // refresh came between the post and the report.
    EXPECT_EQ(slack.lastRequest().path(), "/api/users.getPresence") << "the refresh ran before the answer";

    serve("chat.postMessage", failedReply(QStringLiteral("channel_not_found")));
    slack.clearRequests();
    EXPECT_EQ(send(QStringLiteral("C404"), QStringLiteral("hi")), false);
    EXPECT_EQ(manager.lastError(), QStringLiteral("Slack: channel_not_found"));
    // The one request is the refused post itself.
    EXPECT_EQ(slack.requestCount(), 1) << "no refresh after a failure";

    store.setSlackUserToken(QString());
    EXPECT_EQ(send(QStringLiteral("C1"), QStringLiteral("hi")), false);
}

TEST_F(SlackManagerTest, OpeningAConversationNeedsTheTeamIdAndGoesThroughTheLink)
{
    // No refresh has run yet, so no team id is stored. The manager reports that and opens nothing.
    manager.openChannelInSlack(QStringLiteral("C2"));
    EXPECT_EQ(manager.lastError(), QStringLiteral("Team ID missing. Refresh after connecting."));
    EXPECT_TRUE(opened.isEmpty());

    signIn();
    serveAccount({});
    // This is what stores the team id, T1 from auth.test, that the link needs.
    ASSERT_TRUE(refresh());
    manager.openChannelInSlack(QStringLiteral("C2"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded), QStringLiteral("slack://channel?team=T1&id=C2"));
    // launched is not cleared in between, so this covers the first attempt too: a missing team id
    // does not start the application instead.
    EXPECT_TRUE(launched.isEmpty());
}

// One refresh is in flight at a time. A second request with the same token waits for the one running
// and sends nothing of its own. A new token, or a message just posted, starts a refresh that takes
// over: the late answers of the one it took over from are dropped, and both callers hear when it ends.
TEST_F(SlackManagerTest, ARefreshInFlightIsJoinedOrTakenOver)
{
    signIn();
    serve("auth.test", okReply({{QStringLiteral("team_id"), QStringLiteral("T1")},
                                {QStringLiteral("user_id"), QStringLiteral("U0")}}));
    serve("users.getPresence", okReply({{QStringLiteral("presence"), QStringLiteral("active")}}));
    serve("chat.postMessage", okReply());
    // A reply with the one channel C1 under the given name, so the name on show tells which
    // refresh's answer was used.
    const auto list = [](const QString& name) {
        return ScriptedResponse::json(compact(conversationsReply({{QStringLiteral("C1"), name, 1}})));
    };
    QSignalSpy published(&manager, &SlackManager::conversationsChanged);

    // The delay keeps the first refresh running well after the second call below has been made.
    slack.route("POST", "/api/users.conversations", list(QStringLiteral("first")).after(200ms));
    int finished = 0;
    manager.refresh([&] { ++finished; });
    manager.refresh([&] { ++finished; });
    // Both callbacks have to run, although the counts below show one request for each step.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(callsTo("auth.test").size(), 1);
    EXPECT_EQ(callsTo("users.conversations").size(), 1);
    EXPECT_EQ(callsTo("users.getPresence").size(), 1);
    EXPECT_EQ(names(), QStringList{QStringLiteral("first")});

    // Taken over: the running refresh's list answers before the new one's, and is never shown.
    struct Case {
        // takeOver starts the second refresh, and has to raise finished by exactly one when that
        // refresh ends.
        const char* label;
        std::function<void()> takeOver;
    };
    const Case cases[] = {
        {"a new token",
         [&] {
             signIn(QStringLiteral("xoxp-other"));
             manager.refresh([&] { ++finished; });
         }},
        {"a message just posted",
         [&] {
             // A post that fails adds 100, so finished can never equal 2 and the wait below fails
             // instead of passing by accident.
             manager.sendMessage(QStringLiteral("C1"), QStringLiteral("hi"),
                                 [&](bool posted) { finished += posted ? 1 : 100; });
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The round's number keeps the names of the two rounds apart. An unchanged list sends no
        // signal, so a repeated name would upset the count of one below.
        const QString stale = QStringLiteral("stale %1").arg(round);
        const QString fresh = QStringLiteral("fresh %1").arg(round++);
        slack.clearRequests();
        // The running refresh's answer is held long enough for the take-over to start on a loaded machine,
        // and the new one's longer still, so that the stale list comes first.
        slack.routeSequence("POST", "/api/users.conversations", {list(stale).after(1500ms), list(fresh).after(1800ms)});
        published.clear();
        finished = 0;
        manager.refresh([&] { ++finished; });
        // The old refresh has to have asked for its list first. The answers are handed out in
        // order of request, so it is then sure to get the stale one.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return callsTo("users.conversations").size() == 1; }));
        c.takeOver();
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return finished == 2; }));
        // Two requests show that the take-over asked for a list of its own instead of joining the
        // running refresh.
        EXPECT_EQ(callsTo("users.conversations").size(), 2);
        EXPECT_EQ(names(), QStringList{fresh});
        // The stale list arrived at least 300 ms before the fresh one. Had it been accepted, the
        // signal would have come twice.
        EXPECT_EQ(published.count(), 1) << "the list the new refresh took over from was shown";
        EXPECT_FALSE(manager.isLoading());
    }
}

TEST_F(SlackManagerTest, ThePeriodicRefreshRunsEverySixtySecondsOnceStartedEvenWithoutAToken)
{
    serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 0}});
    QSignalSpy changed(&manager, &SlackManager::conversationsChanged);
    // The first refresh belongs to the start itself and does not wait for the first minute.
    manager.startPeriodicRefresh();
    manager.startPeriodicRefresh(); // a second start changes nothing
    EXPECT_EQ(slack.requestCount(), 0) << "no token: the first refresh sends nothing";

    // Signing in does not refresh by itself. The account is read only when the timer next fires,
    // which the zero requests at 59 seconds confirm.
    signIn();
    timers.advance(59s);
    // Gives anything the clock may have set off a chance to run, so that the two checks below mean
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.isLoading()) << "no refresh before the minute is up";
    EXPECT_EQ(slack.requestCount(), 0);
    // 59 s and 1 s make the full minute on the fake clock, but the requests it starts run in real
    // time and have to be waited for.
    timers.advance(1s);
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return manager.conversations().size() == 1 && !manager.isLoading(); }));
    EXPECT_EQ(callsTo("auth.test").size(), 1);
    timers.advance(60s);
    // Presence is the last step, so its second request shows that the second refresh got past the
    // list.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return callsTo("users.getPresence").size() == 2; }));
    EXPECT_EQ(changed.count(), 1) << "an unchanged list tells nobody";
    // One timer remains after two starts. A second one would refresh twice a minute.
    EXPECT_EQ(timers.pendingCount(), 1);
}

} // namespace
} // namespace tessarine::widgets::team::testing
