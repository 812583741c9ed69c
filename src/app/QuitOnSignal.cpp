/*
 * Carries a quit signal from the handler to the event loop over a socket pair. The handler arms
 * the watchdog and writes the signal number as one byte; a notifier on the other end then asks for
 * the quit from ordinary code. The descriptors are file-wide because a signal handler is given no
 * object to find them through.
 */
#include "app/QuitOnSignal.h"

#include "platform/instance/ProcessLifetime.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace tessarine::app {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void forwardSignal(int signal)
{
    // Only async-signal-safe calls here; the main loop does the rest, and the watchdog ends the
    // process if the main loop is too stuck to.
    const int savedErrno = errno;
    platform::armQuitWatchdog(signal);
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
    // The interrupted code may be about to read errno after its own failed call, so write() must
    // leave no trace there.
    errno = savedErrno;
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent)
{
    platform::startQuitWatchdog();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        qWarning("Could not watch for quit signals");
        // No handler has been installed yet, so the signals keep the action they had.
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::onSignal);

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Handlers go before the descriptors close; otherwise a late signal could write to a closed or
    // reused number.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitOnSignal::onSignal()
{
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(g_pipe[1], &byte, 1);
    platform::requestQuit();
}

} // namespace tessarine::app

#include "moc_QuitOnSignal.cpp"
