// The Google Workspace widget's costs at the largest lists (20 events, 10 messages, 20 tasks): reading
// the replies, one whole cycle against a loopback server (parse and publish), and painting the strip
// item at scale 2.
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "widgets/team/GoogleMenuBarView.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleRESTClient.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/GoogleWorkspaceSettings.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace tessarine;
using namespace tessarine::widgets::team;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;

namespace {

// Builds a reply shaped like the Calendar event list. Each event has a timed start, an all-day end
// and one video entry point, so the parser meets both date forms and the nested conference data.
QJsonObject events(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        // The start hour is 8 + i % 12, padded to two digits: event 0 starts at 08, event 11 at
        // 19, and event 12 wraps back to 08. With 20 events, some therefore share a start time.
        items.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("e%1").arg(i)},
            {QStringLiteral("summary"), QStringLiteral("Meeting number %1 about the roadmap").arg(i)},
            {QStringLiteral("start"),
             QJsonObject{{QStringLiteral("dateTime"),
                          QStringLiteral("2026-01-15T%1:00:00.000Z").arg(8 + i % 12, 2, 10, QChar(u'0'))}}},
            {QStringLiteral("end"), QJsonObject{{QStringLiteral("date"), QStringLiteral("2026-01-16")}}},
            {QStringLiteral("htmlLink"), QStringLiteral("https://calendar.google.com/event?eid=%1").arg(i)},
            {QStringLiteral("conferenceData"),
             QJsonObject{{QStringLiteral("entryPoints"),
                          QJsonArray{QJsonObject{
                              {QStringLiteral("entryPointType"), QStringLiteral("video")},
                              {QStringLiteral("uri"), QStringLiteral("https://meet.google.com/x-%1").arg(i)}}}}}},
        });
    }
    return {{QStringLiteral("items"), items}};
}

// Every task has the same due date and notes; the id and title carry the index that tells them
// apart.
QJsonObject tasks(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("t%1").arg(i)},
                                 {QStringLiteral("title"), QStringLiteral("Task number %1 to finish").arg(i)},
                                 {QStringLiteral("due"), QStringLiteral("2026-01-20T00:00:00.000Z")},
                                 {QStringLiteral("notes"), QStringLiteral("Some notes")}});
    return {{QStringLiteral("items"), items}};
}

// Follows the shape of a Gmail message, where sender and subject aren't fields of their own but
// name/value pairs in the payload's header array, which the parser has to search.
QJsonObject message(int i)
{
    return {{QStringLiteral("snippet"), QStringLiteral("Snippet of message %1").arg(i)},
            {QStringLiteral("payload"),
             QJsonObject{{QStringLiteral("headers"),
                          QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("From")},
                                                 {QStringLiteral("value"), QStringLiteral("Grace <g@example.com>")}},
                                     QJsonObject{{QStringLiteral("name"), QStringLiteral("Subject")},
                                                 {QStringLiteral("value"), QStringLiteral("Subject %1").arg(i)}}}}}}};
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The replies are serialised once before the loop, so the timing covers decoding the JSON text and
// turning it into the widget's types, not building the test data.
void BM_GoogleParseLargestReplies(benchmark::State& state)
{
    const QByteArray eventsReply = json(events(20));
    const QByteArray tasksReply = json(tasks(20));
    QList<QByteArray> messages;
    for (int i = 0; i < 10; ++i)
        messages.append(json(message(i)));
    for (auto _ : state) {
        auto parsedEvents = GoogleRESTClient::parseEvents(QJsonDocument::fromJson(eventsReply).object());
        auto parsedTasks = GoogleRESTClient::parseTasks(QJsonDocument::fromJson(tasksReply).object());
        QList<GoogleWorkspaceMailPreview> mail;
        for (int i = 0; i < messages.size(); ++i)
            mail.append(
                GoogleRESTClient::parseMessage(QString::number(i), QJsonDocument::fromJson(messages[i]).object()));
        // Without these the compiler could see that the results are unused and drop part of the
        // work being measured.
        benchmark::DoNotOptimize(parsedEvents);
        benchmark::DoNotOptimize(parsedTasks);
        benchmark::DoNotOptimize(mail);
    }
}
BENCHMARK(BM_GoogleParseLargestReplies)->Unit(benchmark::kMicrosecond);

// Holds a signed-in manager whose requests go to a loopback server. The member order matters more
// than the initialiser list: endpoints() runs while manager is being built and reads server, so
// server has to stay declared before manager, as do the stores, client and tokens that manager is
// given.
struct Fixture {
    Fixture()
        : defaults(platform::UserDefaults::inMemory())
        , store(*defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); })
        , tokens(tokenSecrets)
        , manager(GoogleWorkspaceManager::Services{store, http, tokens, platform::Clock::system(), endpoints(), {}})
    {
        // The limits equal the number of items the routes below return (20 events, 10 messages, 20
        // tasks). Change a limit and its reply together, or the cycle no longer works on the lists
        // the benchmark is meant to measure.
        googleSettings::oauthClientId.set(store, QStringLiteral("client"));
        googleSettings::maxEvents.set(store, 20);
        googleSettings::maxMail.set(store, 10);
        googleSettings::maxTasks.set(store, 20);
        tokens.save(QStringLiteral("RT"));
        // The reply to the token exchange. A lifetime of 3599 seconds is far longer than a cycle,
        // so the access token doesn't expire in the middle of one.
        server.route("POST", "/token", ScriptedResponse::json(R"({"access_token":"AT","expires_in":3599})"));
        server.route("GET", "/gmail/v1/users/me/profile",
                     ScriptedResponse::json(R"({"emailAddress":"a@example.com"})"));
        server.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::json(json(events(20))));
        QJsonArray ids;
        // The message list carries bare ids, m0 to m9, and each needs a matching route of its own
        // below, because the content comes from a separate request per message.
        for (int i = 0; i < 10; ++i)
            ids.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("m%1").arg(i)}});
        server.route("GET", "/gmail/v1/users/me/messages",
                     ScriptedResponse::json(json({{QStringLiteral("messages"), ids}})));
        for (int i = 0; i < 10; ++i)
            server.route("GET", "/gmail/v1/users/me/messages/m" + QByteArray::number(i),
                         ScriptedResponse::json(json(message(i))));
        // The unread count is independent of the messages listed: 120 unread against the ten that
        // are fetched.
        server.route("GET", "/gmail/v1/users/me/labels/INBOX", ScriptedResponse::json(R"({"messagesUnread":120})"));
        // The single list id "L" returned here is part of the path of the next route, so the two
        // have to change together.
        server.route("GET", "/tasks/v1/users/@me/lists", ScriptedResponse::json(R"({"items":[{"id":"L"}]})"));
        server.route("GET", "/tasks/v1/lists/L/tasks", ScriptedResponse::json(json(tasks(20))));
    }
    // All five services share one server; their differing paths keep the routes apart. This is
    // called from the constructor's initialiser list, so it may touch nothing but members declared
    // before manager.
    GoogleEndpoints endpoints() const
    {
        GoogleEndpoints e;
        e.accountsBase = e.oauthBase = e.gmailBase = e.calendarBase = e.tasksBase = server.baseUrl();
        return e;
    }
    // Turns the callback style of refresh() into a blocking call. qWaitFor keeps the event loop
    // running, which the network replies depend on, until the callback sets done or ten seconds
    // have passed.
    void cycle()
    {
        bool done = false;
        manager.refresh([&] { done = true; });
        (void)QTest::qWaitFor([&] { return done; }, 10000);
    }
    LoopbackHttpServer server;
    platform::HttpClient http;
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store;
    platform::InMemorySecretStore tokenSecrets;
    GoogleRefreshTokenStore tokens;
    GoogleWorkspaceManager manager;
};

void BM_GoogleCycleAtLargestLists(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        // A cleared state each time, so every cycle publishes everything.
        state.PauseTiming();
        // The token is saved again after signing out because the next cycle needs one to sign in
        // with. Both steps stay inside the paused section, so the measured time is that of cycle()
        // alone.
        fixture.manager.signOut();
        fixture.tokens.save(QStringLiteral("RT"));
        state.ResumeTiming();
        fixture.cycle();
    }
}
BENCHMARK(BM_GoogleCycleAtLargestLists)->Unit(benchmark::kMillisecond);

// One cycle runs first so that the item has full lists to draw. The loop then paints the same
// content over and over, with no network or parsing in the measured time.
void BM_GoogleStripPaintAtScale2(benchmark::State& state)
{
    Fixture fixture;
    fixture.cycle();
    // Set before the view is created, so the view is built at this scale from the start.
    fixture.store.setTessarineMenuBarScale(2.0);
    // The callback that receives a URL does nothing, so the benchmark can't open a browser.
    GooglePageOpener opener(GoogleEndpoints{}, nullptr, [](const QUrl&) {});
    GoogleMenuBarView view(fixture.manager, fixture.store, opener, false);
    // With this attribute show() still lays out and polishes the widget as for a visible one, but
    // no window appears.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    for (auto _ : state) {
        // grab() renders the widget and its children into a new pixmap at once, so each iteration
        // is one full paint that doesn't wait for the event loop.
        QPixmap pixmap = view.grab();
        benchmark::DoNotOptimize(pixmap);
    }
}
BENCHMARK(BM_GoogleStripPaintAtScale2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable while QApplication is being constructed, so it has to be set first.
    // It replaces any value from the environment, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A fixed locale keeps formatted dates and numbers, and with them the text that is laid out
    // and painted, the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
