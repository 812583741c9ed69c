// The program's quit handling in a process of its own, with a main thread or a pool that can be made
// to hang, for the tests in QuitOnSignalTest.cpp: a test cannot send SIGTERM to itself.
#include "app/QuitOnSignal.h"
#include "platform/instance/ProcessLifetime.h"
#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace tessarine;

namespace {

void hang()
{
    std::this_thread::sleep_for(std::chrono::minutes(2));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    app::QuitOnSignal quitOnSignal;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { platform::armQuitWatchdog(); });

    if (mode == "stuck-worker")
        platform::workerPool().start(hang);
    else if (mode == "stuck-global-pool")
        QThreadPool::globalInstance()->start(hang); // Qt waits for this pool when the application goes
    std::puts("ready");
    std::fflush(stdout);
    if (mode == "busy-main-thread") {
        hang();
        return 3;
    }
    return app.exec();
}
