// The search field's cost per keystroke (suggestions over a full history of long entries), and the
// quick controls' state read with the real backends.
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/QuickControlActions.h"
#include "widgets/desk/QuickSettingsStore.h"
#include "widgets/desk/QuickSettingsMenuBarView.h"
#include "widgets/desk/SearchHistory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace tessarine;
using namespace tessarine::widgets::desk;

namespace {

// 200 entries of 2,000 characters, then the prefixes a user types one key at a time.
void BM_SuggestionsPerKeystroke(benchmark::State& state)
{
    auto defaults = platform::UserDefaults::inMemory();
    platform::FakeClock clock;
    WebSearchHistoryManager history(*defaults, clock);
    QList<SearchHistoryEntry> entries;
    for (int i = 0; i < 200; ++i) {
        QString text = QStringLiteral("entry %1 ").arg(i);
        // The phrase has 27 characters, so entry 0 grows from 8 to 2,006 in 74 rounds and is then
        // cut to exactly 2,000.
        while (text.size() < 2000)
            text += QStringLiteral("lorem ipsum dolor sit amet ");
        // Each entry is stamped one second further on than the one before, so the times differ and
        // rise with the index.
        entries.append({QUuid::createUuid(), text.left(2000), clock.now().addSecs(i)});
    }
    history.setEntries(entries);
    // Every entry contains this text but none begins with it, since they all start with the word
    // entry.
    const QString typed = QStringLiteral("ipsum dolor");
    for (auto _ : state) {
        // One iteration types all 11 prefixes, from a single letter to the whole text. The
        // reported time is for the 11 together, while the item rate set below counts single
        // keystrokes.
        for (int length = 1; length <= typed.size(); ++length)
            benchmark::DoNotOptimize(history.suggestions(typed.left(length), 8));
    }
    state.SetItemsProcessed(state.iterations() * typed.size());
}
BENCHMARK(BM_SuggestionsPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_RefreshStatesWithRealBackends(benchmark::State& state)
{
    auto defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store(*defaults, center, secrets);
    QuickSettingsStore quick(*defaults, center);
    // Built once, outside the loop, so only the state reads are timed. The defaults and secrets
    // live in memory; the shared actions are what reach the real backends.
    QuickSettingsMenuBarView row(quick, QuickControlActions::shared(), store, false);
    for (auto _ : state)
        row.refreshStates();
}
BENCHMARK(BM_RefreshStatesWithRealBackends)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A platform already named in the environment is kept, and offscreen is used when there is
    // none. This has to be settled before the QApplication is constructed, as that is when the
    // platform is loaded.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
