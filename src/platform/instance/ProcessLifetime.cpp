#include "platform/instance/ProcessLifetime.h"

#include <QCoreApplication>

#include <atomic>

namespace tessarine::platform {

namespace {

std::atomic<bool> g_quitRequested = false;

} // namespace

QuitRequests& QuitRequests::shared()
{
    static QuitRequests requests;
    return requests;
}

void requestQuit()
{
    g_quitRequested = true;
    emit QuitRequests::shared().requested();
    QCoreApplication::quit();
}

bool quitRequested() { return g_quitRequested; }

} // namespace tessarine::platform
