// The Slack widget's costs: one refresh of 100 conversations (40 of them direct messages whose names
// are cached) through the real client and a loopback server, and what the strip item redraws after a
// refresh that changed nothing (expected: nothing).
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "widgets/team/SlackManager.h"
#include "widgets/team/SlackMenuBarView.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace tessarine;
using namespace tessarine::widgets::team;

namespace {

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// 60 channels and 40 direct messages; `bump` changes one unread count so the list really changes.
QByteArray hundredConversations(int bump)
{
    QJsonArray channels;
    for (int i = 0; i < 100; ++i) {
        // Indexes divisible by 7 (0, 7, up to 98, fifteen in all) get i + bump unread, the others
        // 0. With bump 1, C0 has 1 and C7 has 8; with bump 2 they have 2 and 9.
        QJsonObject channel{{QStringLiteral("id"), QStringLiteral("C%1").arg(i)},
                            {QStringLiteral("unread_count"), (i % 7 == 0) ? i + bump : 0}};
        // The first 40 are direct messages, which carry a user id in place of a name. Their names
        // have to be looked up per user, hence the 40 cached names the refresh benchmark checks
        // for.
        if (i < 40) {
            channel.insert(QStringLiteral("is_im"), true);
            channel.insert(QStringLiteral("user"), QStringLiteral("U%1").arg(i));
        } else {
            channel.insert(QStringLiteral("name"), QStringLiteral("channel-%1").arg(i));
        }
        channels.append(channel);
    }
    return json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("channels"), channels}});
}

// A manager connected to a fake Slack, with one refresh already behind it. connection() reads
// server while manager is being initialised, so server must stay declared above it. The two fields
// after manager are read by the conversations handler, which runs once a request arrives, when
// they are already set.
struct ConnectedManager {
    testing::LoopbackHttpServer server;
    platform::HttpClient http;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    SlackManager manager{store, http, connection(), SlackApplicationServices{}};
    int bump = 0;
    bool changing = true;

    SlackConnection connection() const
    {
        SlackConnection c;
        c.baseUrl = server.baseUrl();
        return c;
    }

    ConnectedManager()
    {
        server.route("POST", "/api/auth.test",
                     testing::ScriptedResponse::json(R"({"ok":true,"team_id":"T1","user_id":"U0"})"));
        server.route("POST", "/api/users.getPresence",
                     testing::ScriptedResponse::json(R"({"ok":true,"presence":"active"})"));
        server.route("POST", "/api/users.info",
                     testing::ScriptedResponse::json(R"({"ok":true,"user":{"real_name":"Someone"}})"));
        // While changing is true each request raises bump, so successive replies differ. When it
        // is false, bump stays where it is and the replies are identical. The handler captures
        // this, so the object has to stay in place for as long as the server can call it.
        server.route("POST", "/api/users.conversations", [this](const testing::RecordedRequest&) {
            return testing::ScriptedResponse::json(hundredConversations(changing ? ++bump : bump));
        });
        store.setSlackUserToken(QStringLiteral("xoxp-bench"));
        refresh(); // fills the name cache
    }

    // Blocks until the manager reports that it is done. The callback has to come from within the
    // event loop: a quit() issued before exec() would have no effect.
    void refresh()
    {
        QEventLoop loop;
        manager.refresh([&] { loop.quit(); });
        loop.exec();
    }
};

void BM_SlackRefreshHundredConversations(benchmark::State& state)
{
    ConnectedManager connected;
    // Checks what the constructor's refresh brought before timing anything, so a broken route
    // shows up as an error and not as a very fast result.
    if (connected.manager.conversations().size() != 100 || connected.manager.userNameCache().size() != 40) {
        state.SkipWithError("the fake Slack did not deliver the conversations");
        return;
    }
    for (auto _ : state)
        connected.refresh();
    state.counters["conversations"] = static_cast<double>(connected.manager.conversations().size());
}
BENCHMARK(BM_SlackRefreshHundredConversations)->Unit(benchmark::kMillisecond);

// Counts paint events of a widget and everything inside it.
class PaintCounter : public QObject {
public:
    int count = 0;
    // Covers the root and the children that exist at the time of the call; widgets created later
    // aren't counted.
    void watch(QWidget* root)
    {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets the event go on to the widget, so it still paints as usual while
        // being counted.
        return false;
    }
};

void BM_SlackStripRedrawsAfterUnchangedRefresh(benchmark::State& state)
{
    ConnectedManager connected;
    // Switched off after the constructor's refresh, so from here on every reply repeats the last
    // bump.
    connected.changing = false;
    SlackMenuBarView view(connected.manager, connected.store, true);
    view.show();
    // This refresh and the event pass after it let the view finish its first paints before the
    // counter is attached; otherwise they would be counted as redraws.
    connected.refresh();
    QCoreApplication::processEvents();
    PaintCounter counter;
    counter.watch(&view);
    for (auto _ : state) {
        connected.refresh();
        // Widget updates are queued and not painted at once, so the queue has to be processed for
        // a redraw to reach the counter.
        QCoreApplication::processEvents();
    }
    // This is the total over all iterations, not a figure per refresh.
    state.counters["redraws"] = counter.count;
}
BENCHMARK(BM_SlackStripRedrawsAfterUnchangedRefresh)->Unit(benchmark::kMillisecond);

} // namespace
