#include "GoogleTestSupport.h"

#include "support/LocalZoneGuard.h"
#include "support/WaitUntil.h"
#include "widgets/team/GoogleWorkspaceSettings.h"

namespace tessarine::widgets::team::testing {
namespace {

class GoogleRESTClientTest : public GoogleServerTest {
protected:
    GoogleRESTClient client{http, endpoints()};
};

TEST(GoogleGmailQuery, KeyPeopleBecomeFromTermsAndNothingMeansTheInbox)
{
    const struct {
        QString text;
        QString query;
    } cases[] = {
        {QStringLiteral(" a ;b,\n\n"), QStringLiteral("is:unread (from:a OR from:b)")},
        {QStringLiteral("a@x.org\r\nb@y.org"), QStringLiteral("is:unread (from:a@x.org\r\nb@y.org)")},
        {QStringLiteral(" , ;\n  "), QStringLiteral("is:unread in:inbox")},
        {QString(), QStringLiteral("is:unread in:inbox")},
        {QStringLiteral("a,a"), QStringLiteral("is:unread (from:a OR from:a)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gmailQuery(c.text), c.query) << c.text.toStdString();
}

TEST(GoogleEventDates, DateTimesInUtcAndDaysAtLocalMidnight)
{
    tessarine::testing::LocalZoneGuard zone("Europe/Berlin");
    const QDateTime utc930(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    const struct {
        const char* json;
        std::optional<QDateTime> date;
    } cases[] = {
        {R"({"dateTime":"2025-03-01T09:30:00Z"})", utc930},
        {R"({"dateTime":"2025-03-01T09:30:00.500Z"})", utc930.addMSecs(500)},
        {R"({"dateTime":"2025-03-01T10:30:00+01:00"})", utc930},
        {R"({"dateTime":"March 1st","date":"2025-03-01"})", std::nullopt},
        {R"({"date":"2025-03-01"})", QDateTime(QDate(2025, 3, 1), QTime(0, 0)).toUTC()},
        {R"({"date":"2025-13-01"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseEventDate(QJsonDocument::fromJson(c.json).object());
        ASSERT_EQ(parsed.has_value(), c.date.has_value()) << c.json;
        if (c.date) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.date->toMSecsSinceEpoch()) << c.json;
        }
    }
}

// The service writes a due day as midnight UTC. West of UTC that moment falls on the evening before,
// east of it on the morning of the day: either way the task is due on the day written.
TEST_F(GoogleRESTClientTest, ATaskIsDueOnTheDayItNamesEastAndWestOfUtc)
{
    google.route("GET", "/tasks/v1/users/@me/lists", ScriptedResponse::json(R"({"items":[{"id":"L1"}]})"));
    google.route("GET", "/tasks/v1/lists/L1/tasks", ScriptedResponse::json(R"({"items":[
        {"id":"w","title":"Wednesday","due":"2025-03-05T00:00:00.000Z"},
        {"id":"d","title":"Date only","due":"2025-03-05"},
        {"id":"y","title":"Year end","due":"2025-12-31T00:00:00.000Z"},
        {"id":"n","title":"No due"},
        {"id":"b","title":"Unreadable","due":"next week"}]})"));
    for (const char* zone :
         {"America/New_York", "Pacific/Honolulu", "UTC", "Europe/Berlin", "Asia/Tokyo", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        tessarine::testing::LocalZoneGuard local(zone);
        const auto result = awaitGoogle<QList<GoogleWorkspaceTaskItem>>([&](auto done) {
            client.fetchOpenTasks(
                QStringLiteral("AT"), 8, [](const QString&) {}, done);
        });
        ASSERT_TRUE(result && *result);
        const QList<GoogleWorkspaceTaskItem>& tasks = **result;
        ASSERT_EQ(tasks.size(), 5);
        for (int i : {0, 1}) {
            ASSERT_TRUE(tasks[i].due.has_value());
            EXPECT_EQ(tasks[i].due->toLocalTime().date(), QDate(2025, 3, 5)) << tasks[i].title.toStdString();
            EXPECT_EQ(workspaceDue(*tasks[i].due), QStringLiteral("Wed 3/5"));
        }
        EXPECT_EQ(workspaceDue(*tasks[2].due), QStringLiteral("Wed 12/31"));
        EXPECT_FALSE(tasks[3].due.has_value());
        EXPECT_FALSE(tasks[4].due.has_value());
    }
}

TEST_F(GoogleRESTClientTest, EventsRequestAndParsing)
{
    google.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::json(R"({"items":[
        {"id":"a","summary":"   ","start":{"dateTime":"2026-01-15T10:00:00Z"}},
        {"id":"b","summary":" Both ","start":{"dateTime":"2026-01-15T11:00:00Z"},"hangoutLink":"https://meet.google.com/x",
         "conferenceData":{"entryPoints":[{"entryPointType":"video","uri":"https://zoom.example/1"}]}},
        {"id":"c","start":{"dateTime":"2026-01-15T12:00:00Z"},
         "conferenceData":{"entryPoints":[{"entryPointType":"phone","uri":"tel:+1"},{"entryPointType":"video","uri":"https://zoom.example/2"}]}},
        {"id":"d","start":{"dateTime":"2026-01-15T13:00:00Z"},"conferenceData":{"entryPoints":[{"entryPointType":"phone","uri":"tel:+1"}]}},
        {"id":"e","start":{"dateTime":"bad","date":"2026-01-15"}},
        {"summary":"no id","start":{"dateTime":"2026-01-15T13:00:00Z"}},
        "not an object"]})"));
    googleSettings::maxEvents.set(store, 6);
    const auto result = awaitGoogle<QList<GoogleWorkspaceCalendarEvent>>(
        [&](auto done) { client.fetchUpcomingEvents(QStringLiteral("AT"), 99, clock.now(), done); });
    ASSERT_TRUE(result && *result);
    const auto& events = **result;
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0].title, QStringLiteral("(No title)"));
    EXPECT_EQ(events[0].end, events[0].start.addSecs(3600));
    EXPECT_EQ(events[1].title, QStringLiteral("Both"));
    EXPECT_EQ(events[1].meetOrHangoutLink, QUrl(QStringLiteral("https://meet.google.com/x")));
    EXPECT_EQ(events[2].meetOrHangoutLink, QUrl(QStringLiteral("https://zoom.example/2")));
    EXPECT_FALSE(events[3].meetOrHangoutLink);

    const RecordedRequest& request = google.lastRequest();
    EXPECT_EQ(request.header("Authorization"), "Bearer AT");
    EXPECT_EQ(queryValue(request, QStringLiteral("maxResults")), QStringLiteral("20"));
    EXPECT_EQ(queryValue(request, QStringLiteral("singleEvents")), QStringLiteral("true"));
    EXPECT_EQ(queryValue(request, QStringLiteral("orderBy")), QStringLiteral("startTime"));
    EXPECT_EQ(queryValue(request, QStringLiteral("timeMin")), QStringLiteral("2026-01-15T09:00:00Z"));
    EXPECT_EQ(queryValue(request, QStringLiteral("timeMax")), QStringLiteral("2026-01-22T09:00:00Z"));
}

TEST_F(GoogleRESTClientTest, StatusTableForTheCountedCalls)
{
    // Each call's answer to a failure status, a body that is not an object, and a good reply.
    google.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::text("quota", 403));
    google.route("GET", "/gmail/v1/users/me/labels/INBOX", ScriptedResponse::json("[1,2]"));
    google.route("GET", "/gmail/v1/users/me/profile", ScriptedResponse::text("gone", 500));
    const auto events = awaitGoogle<QList<GoogleWorkspaceCalendarEvent>>(
        [&](auto done) { client.fetchUpcomingEvents(QStringLiteral("AT"), 0, clock.now(), done); });
    ASSERT_TRUE(events && !*events);
    EXPECT_EQ(events->error().description(), QStringLiteral("Google API error (403): quota"));
    EXPECT_EQ(events->error().detail, QStringLiteral("quota")) << "the log's excerpt";
    EXPECT_EQ(queryValue(google.lastRequest(), QStringLiteral("maxResults")), QStringLiteral("1"));

    const auto unread =
        awaitGoogle<qint64>([&](auto done) { client.fetchUnreadInboxCount(QStringLiteral("AT"), done); });
    ASSERT_TRUE(unread && *unread);
    EXPECT_EQ(**unread, 0);

    std::optional<std::optional<QString>> email;
    client.fetchAccountEmail(QStringLiteral("AT"), [&](std::optional<QString> value) { email = value; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return email.has_value(); }));
    EXPECT_FALSE(*email);
}

TEST_F(GoogleRESTClientTest, MailAsksOneMessageAtATimeAndDropsOnlyAFailedOne)
{
    QJsonArray messages;
    for (int i = 1; i <= 25; ++i)
        messages.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("m%1").arg(i)}});
    google.route("GET", "/gmail/v1/users/me/messages",
                 ScriptedResponse::json(json({{QStringLiteral("messages"), messages}})));
    google.route([](const RecordedRequest& r) { return r.path().startsWith("/gmail/v1/users/me/messages/m"); },
                 [](const RecordedRequest& r) {
                     if (r.path().endsWith("/m2"))
                         return ScriptedResponse::text("missing", 404);
                     const QByteArray id = r.path().mid(r.path().lastIndexOf('/') + 1);
                     return ScriptedResponse::json(
                         R"({"snippet":"s-)" + id
                         + R"(","payload":{"headers":[{"name":"SUBJECT","value":"  "},{"name":"x","value":1}]}})");
                 });
    const auto result = awaitGoogle<QList<GoogleWorkspaceMailPreview>>([&](auto done) {
        client.fetchPriorityMail(QStringLiteral("AT"), 5, gmailQuery(QStringLiteral("a+b@x.org")), done);
    });
    ASSERT_TRUE(result && *result);
    QStringList ids;
    for (const auto& mail : **result)
        ids.append(mail.id);
    EXPECT_EQ(ids, QStringList({"m1", "m3", "m4", "m5"}));
    EXPECT_EQ((**result)[0].subject, QStringLiteral("(No subject)"));
    EXPECT_EQ((**result)[0].fromLine, QString());
    EXPECT_EQ((**result)[0].snippet, QStringLiteral("s-m1"));

    const auto list = google.requestsTo("/gmail/v1/users/me/messages");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(queryValue(list[0], QStringLiteral("q")), QStringLiteral("is:unread (from:a+b@x.org)"));
    EXPECT_EQ(queryValue(list[0], QStringLiteral("maxResults")), QStringLiteral("5"));
    EXPECT_EQ(google.requestCount(), 6);
    EXPECT_EQ(google.lastRequest().query(), "format=metadata&metadataHeaders=From&metadataHeaders=Subject");
}

TEST_F(GoogleRESTClientTest, MessageIdsAndTaskIdsStayOnePathSegment)
{
    google.route("GET", "/gmail/v1/users/me/messages",
                 ScriptedResponse::json(R"({"messages":[{"id":"../labels/INBOX?x=1#y"}]})"));
    const auto mail = awaitGoogle<QList<GoogleWorkspaceMailPreview>>(
        [&](auto done) { client.fetchPriorityMail(QStringLiteral("AT"), 5, QStringLiteral("is:unread"), done); });
    ASSERT_TRUE(mail && *mail);
    EXPECT_TRUE((**mail).isEmpty());
    EXPECT_EQ(google.lastRequest().target, "/gmail/v1/users/me/messages/..%2Flabels%2FINBOX%3Fx%3D1%23y"
                                           "?format=metadata&metadataHeaders=From&metadataHeaders=Subject");

    google.route("PATCH", "/tasks/v1/lists/L%2F1/tasks/t%3F2", ScriptedResponse::text("", 204));
    const auto done = awaitGoogle<bool>([&](auto callback) {
        client.sendTaskCompletion(QStringLiteral("AT"), QStringLiteral("L/1"), QStringLiteral("t?2"), clock.now(),
                                  callback);
    });
    ASSERT_TRUE(done && *done);
    const RecordedRequest& patch = google.lastRequest();
    EXPECT_EQ(patch.header("Content-Type"), "application/json; charset=utf-8");
    const QJsonObject body = QJsonDocument::fromJson(patch.body).object();
    EXPECT_EQ(body.value(QStringLiteral("status")).toString(), QStringLiteral("completed"));
    EXPECT_EQ(body.value(QStringLiteral("completed")).toString(), QStringLiteral("2026-01-15T09:00:00Z"));

    const auto refused = awaitGoogle<bool>([&](auto callback) {
        client.sendTaskCompletion(QStringLiteral("AT"), QStringLiteral(".."), QStringLiteral("t"), clock.now(),
                                  callback);
    });
    ASSERT_TRUE(refused && !*refused);
}

TEST_F(GoogleRESTClientTest, CompletionStatusAndTimeout)
{
    google.route("PATCH", "/tasks/v1/lists/L/tasks/gone", ScriptedResponse::text("Not Found", 404));
    const auto missing = awaitGoogle<bool>([&](auto callback) {
        client.sendTaskCompletion(QStringLiteral("AT"), QStringLiteral("L"), QStringLiteral("gone"), clock.now(),
                                  callback);
    });
    ASSERT_TRUE(missing && !*missing);
    EXPECT_EQ(missing->error().description(), QStringLiteral("Google API error (404): Not Found"));

    google.route("GET", "/gmail/v1/users/me/labels/INBOX",
                 ScriptedResponse::json(R"({"messagesUnread":3})").after(std::chrono::seconds(3)));
    client.setRequestTimeout(std::chrono::milliseconds(200));
    const auto late = awaitGoogle<qint64>([&](auto done) { client.fetchUnreadInboxCount(QStringLiteral("AT"), done); });
    ASSERT_TRUE(late && !*late);
    EXPECT_EQ(late->error().kind, GoogleWorkspaceAPIError::Kind::transport);
    EXPECT_FALSE(late->error().description().isEmpty());
}

TEST_F(GoogleRESTClientTest, TasksNeverFailOnStatusAndKeepTheListIdFirst)
{
    const struct {
        ScriptedResponse lists;
        ScriptedResponse tasks;
        std::optional<QString> listId;
        int count;
    } cases[] = {
        {ScriptedResponse::text("no", 401), ScriptedResponse::json("{}"), std::nullopt, 0},
        {ScriptedResponse::json(R"({"items":[]})"), ScriptedResponse::json("{}"), std::nullopt, 0},
        {ScriptedResponse::json(R"({"items":[{"id":"L1"},{"id":"L2"}]})"), ScriptedResponse::text("boom", 500),
         QStringLiteral("L1"), 0},
        {ScriptedResponse::json(R"({"items":[{"id":"L1"}]})"),
         ScriptedResponse::json(
             R"({"items":[{},{"id":"t0","title":""},{"id":"t1","title":"  "},{"id":"t2","title":"Go","due":"2025-03-01"}]})"),
         QStringLiteral("L1"), 2},
    };
    for (const auto& c : cases) {
        google.clearRoutes();
        google.route("GET", "/tasks/v1/users/@me/lists", c.lists);
        google.route("*", "/tasks/v1/lists/L1/tasks", c.tasks);
        std::optional<QString> listId;
        const auto result = awaitGoogle<QList<GoogleWorkspaceTaskItem>>([&](auto done) {
            client.fetchOpenTasks(
                QStringLiteral("AT"), 8, [&](const QString& id) { listId = id; }, done);
        });
        ASSERT_TRUE(result && *result);
        EXPECT_EQ(listId, c.listId);
        EXPECT_EQ((**result).size(), c.count);
    }
    const auto lastTasks = google.requestsTo("/tasks/v1/lists/L1/tasks").last();
    EXPECT_EQ(queryValue(lastTasks, QStringLiteral("showCompleted")), QStringLiteral("false"));
    EXPECT_EQ(queryValue(lastTasks, QStringLiteral("maxResults")), QStringLiteral("8"));
}

} // namespace
} // namespace tessarine::widgets::team::testing
