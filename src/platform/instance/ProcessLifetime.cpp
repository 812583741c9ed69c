/*
 * Remembers that a quit was asked for and can end the process by force when quitting takes too
 * long. requestQuit sets a flag, tells the waits and asks the main loop to quit; it does not arm
 * the watchdog, which is left to armQuitWatchdog. startQuitWatchdog has to run before that: its
 * thread sleeps on a semaphore until armed, lets the grace pass, waits a bounded time for open
 * holds and calls endProcessNow.
 */
#include "platform/instance/ProcessLifetime.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace tessarine::platform {

namespace {

std::atomic<bool> g_quitRequested = false;

// The watchdog's state is plain atomics and a semaphore: arming happens inside signal handlers.
std::atomic<bool> g_watchdogStarted = false;
std::atomic<bool> g_watchdogArmed = false;
std::atomic<int> g_watchdogSignal = 0;
std::atomic<int> g_watchdogHolds = 0;
sem_t g_watchdogWake;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

[[noreturn]] void endProcessNow(int signal)
{
    if (signal > 0) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        // The watchdog thread runs with signals blocked, so without unblocking this one the raise
        // would stay pending and the process would end by _exit instead.
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
    }
    // Not exit(): that would run the static destructors the stuck main thread may still be using.
    ::_exit(signal > 0 ? 128 + signal : 0);
}

void watchForStuckQuit(std::chrono::milliseconds grace)
{
    while (::sem_wait(&g_watchdogWake) != 0 && errno == EINTR) {
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(grace);
    // A grace of 2500 ms becomes 2 s and 500000000 ns, as the nanoseconds must stay below one
    // second. nanosleep writes the rest back, so an interrupted sleep goes on and does not start
    // over.
    timespec remaining{static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(grace - seconds).count())};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    const auto giveUp = std::chrono::steady_clock::now() + kHeldWriteBound;
    while (g_watchdogHolds.load() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    endProcessNow(g_watchdogSignal.load());
}

} // namespace

QuitWatchdogHold::QuitWatchdogHold() noexcept
{
    ++g_watchdogHolds;
}

QuitWatchdogHold::~QuitWatchdogHold()
{
    --g_watchdogHolds;
}

QuitRequests& QuitRequests::shared()
{
    static QuitRequests requests;
    return requests;
}

void requestQuit()
{
    // Set before the signal goes out, so a slot that asks quitRequested already gets true.
    g_quitRequested = true;
    emit QuitRequests::shared().requested();
    QCoreApplication::quit();
}

bool quitRequested()
{
    return g_quitRequested;
}

void startQuitWatchdog(std::chrono::milliseconds grace)
{
    bool expected = false;
    if (!g_watchdogStarted.compare_exchange_strong(expected, true))
        return;
    ::sem_init(&g_watchdogWake, 0, 0);
    // The thread takes no signals, so handlers keep running where they did before it existed.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread(watchForStuckQuit, grace).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void armQuitWatchdog(int signal) noexcept
{
    if (!g_watchdogStarted.load())
        return;
    bool expected = false;
    if (!g_watchdogArmed.compare_exchange_strong(expected, true))
        return;
    // Stored before the post, so the woken thread reads the signal it was armed with.
    g_watchdogSignal.store(signal);
    ::sem_post(&g_watchdogWake);
}

} // namespace tessarine::platform

#include "moc_ProcessLifetime.cpp"
