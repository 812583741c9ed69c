// The Jira widget's costs: building the board for 50 issues in 10 statuses, and the forward rules
// over 50 issues with 20 transitions each.
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "support/LoopbackHttpServer.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraWidgetView.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <benchmark/benchmark.h>

using namespace tessarine;
using namespace tessarine::widgets::team;

namespace {

// Statuses 0 to 2 are "new", 3 to 7 "indeterminate", and 8 and 9 "done".
const char* categoryOf(int status)
{
    return status < 3 ? "new" : status < 8 ? "indeterminate" : "done";
}

// Spreads the issues over four projects and ten statuses, five issues per status. For i = 13 the
// key is P1-14 and the status is "Status 3", in category "indeterminate".
QList<JiraIssueItem> fiftyIssues()
{
    QList<JiraIssueItem> issues;
    for (int i = 0; i < 50; ++i) {
        const int status = i % 10;
        issues.append(JiraIssueItem{QStringLiteral("P%1-%2").arg(i % 4).arg(i + 1),
                                    QStringLiteral("Issue number %1 with a summary").arg(i),
                                    QStringLiteral("Status %1").arg(status),
                                    // Keep every issue active, so the board shows all fifty.
                                    QString::fromLatin1(status < 3 ? "new" : "indeterminate"), QStringLiteral("Task")});
    }
    return issues;
}

// With 20 transitions over ten statuses, each status is the target of two: transitions 3 and 13
// both lead to "Status 3". Here statuses 8 and 9 do count as "done", unlike in the issues.
QList<JiraTransitionItem> twentyTransitions()
{
    QList<JiraTransitionItem> transitions;
    for (int t = 0; t < 20; ++t) {
        const int status = t % 10;
        transitions.append(JiraTransitionItem{QString::number(t), QStringLiteral("Go %1").arg(t),
                                              QStringLiteral("Status %1").arg(status),
                                              QString::fromLatin1(categoryOf(status))});
    }
    return transitions;
}

// Runs both forward rules for every issue against all 20 transitions, then groups the issues by
// project once per iteration. The inputs are built outside the timed loop.
void BM_JiraForwardRules(benchmark::State& state)
{
    // The default locale is process-wide and main() doesn't set it, so benchmarks that run after
    // this one in the same process get it too.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QList<JiraIssueItem> issues = fiftyIssues();
    const QList<JiraTransitionItem> transitions = twentyTransitions();
    for (auto _ : state) {
        // Adding every result into one number that is handed to DoNotOptimize keeps the compiler
        // from dropping any of the calls.
        int found = 0;
        for (const JiraIssueItem& issue : issues) {
            found += static_cast<int>(orderedForwardTransitions(transitions, issue).size());
            found += forwardTransition(transitions, issue).has_value() ? 1 : 0;
        }
        found += static_cast<int>(jiraProjectGroups(issues).size());
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_JiraForwardRules)->Unit(benchmark::kMillisecond);

// A manager whose last refresh brought the fifty issues, through the real client and a loopback server.
struct LoadedManager {
    // The server, client, store and message manager come before manager because it is built from
    // them; being destroyed in reverse order, they also outlive it.
    testing::LoopbackHttpServer server;
    platform::HttpClient http;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    strip::TessarineNotificationManager messages;
    JiraManager manager{store, http, messages, JiraConnection{}, {}};

    LoadedManager()
    {
        // Requests for this host go to the loopback server. The name has to match the site URL set
        // below, or the client would try to reach the real host.
        http.setHostOverride(QStringLiteral("bench.atlassian.net"), server.baseUrl());
        QJsonArray list;
        for (const JiraIssueItem& issue : fiftyIssues()) {
            // Puts each issue back into the nested form of a Jira search reply, so the refresh
            // parses it as it would a real one. Dereferencing the optional category key relies on
            // fiftyIssues() filling it in for every issue.
            list.append(QJsonObject{
                {QStringLiteral("key"), issue.key},
                {QStringLiteral("fields"),
                 QJsonObject{{QStringLiteral("summary"), issue.summary},
                             {QStringLiteral("status"),
                              QJsonObject{{QStringLiteral("name"), issue.statusName},
                                          {QStringLiteral("statusCategory"),
                                           QJsonObject{{QStringLiteral("key"), *issue.statusCategoryKey}}}}}}}});
        }
        server.route("GET", "/rest/api/3/myself", testing::ScriptedResponse::json(R"({"displayName":"Bench"})"));
        server.route(
            "POST", "/rest/api/3/search/jql",
            testing::ScriptedResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("issues"), list}}).toJson()));
        // Site, email and token all have to be in place before the refresh below, since the
        // manager reads its account from the store.
        jiraSettings::siteURL.set(store, QStringLiteral("bench.atlassian.net"));
        jiraSettings::email.set(store, QStringLiteral("bench@example.com"));
        store.setJiraApiToken(QStringLiteral("token"));
        QEventLoop loop;
        manager.refreshJira([&] { loop.quit(); });
        loop.exec();
    }
};

void BM_JiraBoardBuild(benchmark::State& state)
{
    LoadedManager loaded;
    // Holds because no issue from fiftyIssues() is in the "done" category. If the count were off,
    // the board would be built from fewer issues and the timing would mean something else.
    if (loaded.manager.activeIssues().size() != 50) {
        state.SkipWithError("the fake Jira did not deliver the issues");
        return;
    }
    for (auto _ : state) {
        // Building and destroying the view are both part of the measured time.
        auto* board = new JiraWidgetView(loaded.manager, loaded.store);
        benchmark::DoNotOptimize(board);
        delete board;
        // No event loop runs between iterations, so objects released with deleteLater() would pile
        // up over the run. This deletes them within the iteration that left them behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_JiraBoardBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Keeps a platform chosen in the environment and falls back to offscreen when there is none,
    // so the benchmarks can also run on a real display. Must come before QApplication, which reads
    // the variable.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
