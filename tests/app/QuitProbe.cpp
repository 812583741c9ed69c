// The program's quit handling in a process of its own, with a main thread or a pool that can be made
// to hang, for the tests in QuitOnSignalTest.cpp: a test cannot send SIGTERM to itself.
#include "app/QuitOnSignal.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/instance/ProcessLifetime.h"
#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace tessarine;

namespace {

void hang()
{
    std::this_thread::sleep_for(std::chrono::minutes(2));
}

std::atomic<bool> g_quitting = false;

// Still at work when the main loop ends, whatever the load: it starts its last step only then.
void waitForTheQuit()
{
    while (!g_quitting)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// What a picture decode does at a quit: a last step that takes a while and then uses the program.
void slowJob()
{
    waitForTheQuit();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::puts(QCoreApplication::instance() ? "job ended before the application" : "job outlived the application");
    std::fflush(stdout);
}

// A long read that asks whether the program is leaving between its steps.
void longJob()
{
    waitForTheQuit();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!platform::workersStopping() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::puts(platform::workersStopping() ? "job stopped" : "job ran to its end");
    std::fflush(stdout);
}

// The preferences file as a slow or busy disk writes a large one: each save takes longer than the
// quit's grace. Says "ready" once the first save is under way.
class SlowPreferencesStorage final : public platform::PreferencesStorage {
public:
    explicit SlowPreferencesStorage(const QString& path) : m_file(path) {}
    QVariantMap load() override { return m_file.load(); }
    bool save(const QVariantMap& values) override
    {
        std::puts("ready");
        std::fflush(stdout);
        std::this_thread::sleep_for(platform::kQuitGrace + std::chrono::milliseconds(1500));
        return m_file.save(values);
    }

private:
    platform::FilePreferencesStorage m_file;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    app::QuitOnSignal quitOnSignal;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        platform::armQuitWatchdog();
        g_quitting = true;
    });

    if (mode == "stuck-worker")
        platform::workerPool().start(hang);
    else if (mode == "slow-worker")
        platform::workerPool().start(slowJob);
    else if (mode == "long-worker")
        platform::workerPool().start(longJob);
    else if (mode == "stuck-global-pool")
        QThreadPool::globalInstance()->start(hang); // Qt waits for this pool when the application goes
    // A change made just before the quit, its write still under way when the quit comes.
    std::unique_ptr<platform::UserDefaults> preferences;
    if (mode == "slow-preferences-write" && argc > 2) {
        preferences = std::make_unique<platform::UserDefaults>(
            std::make_unique<SlowPreferencesStorage>(QString::fromLocal8Bit(argv[2])));
        preferences->setString(QStringLiteral("quit.marker"), QStringLiteral("written"));
    } else {
        std::puts("ready");
        std::fflush(stdout);
    }
    if (mode == "busy-main-thread") {
        hang();
        return 3;
    }
    return platform::finishWorkersBeforeLeaving(app.exec(), platform::kWorkerGrace);
}
